#pragma once
// How the recovery journal reaches the disk. Everything goes through the Disk seam, so that tests
// can make a write fail as a full disk would, without touching permissions. The journals live in
// the user's state folder and are private to the user: the folders are made 0700 and the
// journals 0600.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/filesystem.h"
#include "recovery/format.h"

namespace recovery {

using files::FileResult;

// Held by this process until destroyed.
class Lock {
  public:
    virtual ~Lock() = default;
};

class Disk {
  public:
    virtual ~Disk() = default;

    // Creates `folder` and any missing folder above it, each private to the user (0700).
    virtual FileResult createFolder(const std::string& folder) = 0;
    // Size and modification time of the regular file at `path`; empty when there is none.
    virtual std::optional<Identity> identity(const std::string& path) const = 0;
    virtual bool exists(const std::string& path) const = 0;
    virtual FileResult read(const std::string& path, std::string& out) const = 0;
    // Puts `bytes` at `path`, replacing what was there, so that a crash leaves the old file or
    // the new one whole: written beside it (0600), synced, renamed over it, the folder synced.
    virtual FileResult replace(const std::string& path, std::string_view bytes) = 0;
    // Appends `bytes` to the existing file `path` and syncs it. On failure the file is left as
    // it was before the call.
    virtual FileResult append(const std::string& path, std::string_view bytes) = 0;
    virtual FileResult rename(const std::string& from, const std::string& to) = 0;
    // The names of the regular files in `folder`, sorted; empty when there is none or it cannot
    // be read.
    virtual std::vector<std::string> list(const std::string& folder) const = 0;
    virtual FileResult remove(const std::string& path) = 0;
    // Holds the lock file `path` (created 0600 when missing) for as long as the returned object
    // lives; null when another process holds it, or it cannot be made.
    virtual std::unique_ptr<Lock> lock(const std::string& path) = 0;
};

// The real disk.
class LocalDisk : public Disk {
  public:
    FileResult createFolder(const std::string& folder) override;
    std::optional<Identity> identity(const std::string& path) const override;
    bool exists(const std::string& path) const override;
    FileResult read(const std::string& path, std::string& out) const override;
    FileResult replace(const std::string& path, std::string_view bytes) override;
    FileResult append(const std::string& path, std::string_view bytes) override;
    FileResult rename(const std::string& from, const std::string& to) override;
    std::vector<std::string> list(const std::string& folder) const override;
    FileResult remove(const std::string& path) override;
    std::unique_ptr<Lock> lock(const std::string& path) override;
};

// The folder of the recovery journals: $XDG_STATE_HOME/prendal/recovery when that variable holds
// an absolute path, else ~/.local/state/prendal/recovery. Empty when neither can be worked out.
std::string journalFolder();

// The journal of the quotation file `quotationPath` inside `folder`, and the lock file beside it.
// The name comes from the file's absolute path, so that each quotation keeps a journal of its own.
std::string journalPath(const std::string& folder, const std::string& quotationPath);
std::string lockPath(const std::string& journal);
// The path as journals key it: absolute, without "." and ".." steps.
std::string normalPath(const std::string& path);

}  // namespace recovery
