#pragma once
// The few file operations the quotation needs, behind a seam so that tests can make any step
// fail (a full disk, a folder that refuses the rename) without touching permissions.

#include <string>
#include <string_view>

namespace quotation {

// Outcome of one file operation; `error` holds the reason in Portuguese when it failed.
struct FileResult {
    bool ok = true;
    std::string error;

    static FileResult success() { return {}; }
    static FileResult failure(std::string why) { return {false, std::move(why)}; }
    explicit operator bool() const { return ok; }
};

class FileSystem {
  public:
    virtual ~FileSystem() = default;

    virtual bool exists(const std::string& path) const = 0;
    // Reads a whole file into `out`.
    virtual FileResult readFile(const std::string& path, std::string& out) const = 0;
    // Creates or truncates `path`, writes `bytes` and flushes them to the disk before returning.
    virtual FileResult writeFile(const std::string& path, std::string_view bytes) = 0;
    // Renames `from` to `to`, replacing `to` when it exists.
    virtual FileResult rename(const std::string& from, const std::string& to) = 0;
    virtual FileResult remove(const std::string& path) = 0;
};

// The real disk.
class LocalFileSystem : public FileSystem {
  public:
    bool exists(const std::string& path) const override;
    FileResult readFile(const std::string& path, std::string& out) const override;
    FileResult writeFile(const std::string& path, std::string_view bytes) override;
    FileResult rename(const std::string& from, const std::string& to) override;
    FileResult remove(const std::string& path) override;
};

}  // namespace quotation
