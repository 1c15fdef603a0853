#pragma once
// The program's only way to the disk: reading a whole file, writing a new one under a unique
// name, renaming, deleting, flushing a folder, telling whether two paths are one file. Everything
// above goes through the FileSystem seam, so that tests can make any step fail (a full disk, a
// folder that refuses the rename, a case-insensitive disk) without touching permissions.
// Failures come back as a FileResult whose text is in Portuguese, the system's reason included.

#include <string>
#include <string_view>

namespace files {

// Outcome of one file operation; `error` holds the reason in Portuguese when it failed.
struct FileResult {
    bool ok = true;
    std::string error;

    static FileResult success() { return {}; }
    static FileResult failure(std::string why) { return {false, std::move(why)}; }
    // "<what> "<path>": <the system's reason for errno `err`>".
    static FileResult failure(std::string_view what, std::string_view path, int err);
    explicit operator bool() const { return ok; }
};

// The system's reason for an error number, in Portuguese ("Não há espaço livre no disco").
std::string systemError(int err);

class FileSystem {
  public:
    virtual ~FileSystem() = default;

    // A regular file exists at `path`.
    virtual bool exists(const std::string& path) const = 0;
    // Reads a whole file into `out`.
    virtual FileResult readFile(const std::string& path, std::string& out) const = 0;
    // Creates a file that did not exist, in `folder` (empty: the current folder), named `prefix`
    // followed by a unique end, writes `bytes` and flushes them to the disk; `created` receives
    // its path. Never opens an existing file. On failure nothing is left behind.
    virtual FileResult writeNewFile(const std::string& folder, const std::string& prefix,
                                    std::string_view bytes, std::string& created) = 0;
    // Renames `from` to `to`, replacing `to` when it exists.
    virtual FileResult rename(const std::string& from, const std::string& to) = 0;
    virtual FileResult remove(const std::string& path) = 0;
    // Makes the renames and deletions made in `folder` survive a power cut.
    virtual FileResult syncFolder(const std::string& folder) = 0;
    // Both paths name one existing file: on a case-insensitive disk "ret_p.xml" and "RET_P.XML"
    // do, and so do two links to one file.
    virtual bool sameFile(const std::string& a, const std::string& b) const = 0;
};

// The real disk.
class LocalFileSystem : public FileSystem {
  public:
    bool exists(const std::string& path) const override;
    FileResult readFile(const std::string& path, std::string& out) const override;
    FileResult writeNewFile(const std::string& folder, const std::string& prefix,
                            std::string_view bytes, std::string& created) override;
    FileResult rename(const std::string& from, const std::string& to) override;
    FileResult remove(const std::string& path) override;
    FileResult syncFolder(const std::string& folder) override;
    bool sameFile(const std::string& a, const std::string& b) const override;
};

// The folder part of `path` with its final separator ("" when there is none).
std::string folderOf(const std::string& path);
// The name part of `path`, after the last separator.
std::string nameOf(const std::string& path);

// Saves `bytes` as `path` so that a crash or a full disk leaves either the old file or the
// complete new one: a new file beside it, flushed, renamed over it, the folder flushed.
FileResult saveFile(FileSystem& fs, const std::string& path, std::string_view bytes);

}  // namespace files
