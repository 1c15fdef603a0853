/*
 * Implements the disk operations of the recovery journal, with POSIX calls on Unix and
 * std::filesystem and streams on Windows, and places the journal files. read, rename and remove
 * pass straight to files::LocalFileSystem. replace, append and lock carry their own durability and
 * exclusion logic. replace writes a unique temporary beside the target, syncs it, renames it over
 * the target and syncs the folder. append cuts the file back to its old length when writing fails.
 * lock takes a non-blocking exclusive flock, and that lock ends when FileLock's destructor closes
 * the descriptor. journalPath turns a normalised quotation path into a stable journal name, so the
 * same file always reaches the same journal.
 */
#include "recovery/disk.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#ifdef _WIN32
#include <fstream>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace recovery {

namespace fs = std::filesystem;

namespace {

#ifndef _WIN32

// Owns the descriptor on which the flock was taken, so the lock lasts exactly as long as this
// object does.
class FileLock : public Lock {
  public:
    explicit FileLock(int fd) : fd_(fd) {}
    ~FileLock() override { ::close(fd_); }  // closing lets go of the lock

  private:
    int fd_;
};

// Loops because write may accept fewer bytes than asked. A call interrupted by a signal is
// retried, and any other error stops with errno. For 10 bytes taken as 6 and then 4, the loop runs
// twice, dropping the written prefix each time.
FileResult writeAll(int fd, std::string_view bytes, const std::string& path) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return FileResult::failure("Falha ao gravar", path, errno);
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return FileResult::success();
}

#endif

}  // namespace

FileResult LocalDisk::createFolder(const std::string& folder) {
#ifdef _WIN32
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec)
        return FileResult::failure("Falha ao criar a pasta \"" + folder + "\": " + ec.message());
    return FileResult::success();
#else
    // Creates each prefix that ends before a slash, then the whole path: for "/a/b" it tries "/a",
    // then "/a/b". Starting the search at pos + 1 keeps a leading slash from giving an empty
    // prefix; an empty folder gives one and is skipped, leaving the stat below to fail.
    std::string partial;
    size_t pos = 0;
    while (pos != std::string::npos) {
        pos = folder.find('/', pos + 1);
        partial = folder.substr(0, pos);
        if (partial.empty()) continue;
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST)
            return FileResult::failure("Falha ao criar a pasta", partial, errno);
    }
    // An EEXIST above can hide a plain file of that name, so the final path must be confirmed as a
    // directory.
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0)
        return FileResult::failure("Falha ao criar a pasta", folder, errno);
    if (!S_ISDIR(st.st_mode)) return FileResult::failure("Falha ao criar a pasta", folder, ENOTDIR);
    // A folder of ours that something else made readable is made private again.
    if ((st.st_mode & 077) != 0 && st.st_uid == ::geteuid()) ::chmod(folder.c_str(), 0700);
    return FileResult::success();
#endif
}

// On POSIX the time is whole nanoseconds since the epoch. On Windows it is the raw tick count of
// the file clock. Directories and other non-regular files give no identity.
std::optional<Identity> LocalDisk::identity(const std::string& path) const {
#ifdef _WIN32
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    if (ec) return std::nullopt;
    const auto time = fs::last_write_time(path, ec);
    if (ec) return std::nullopt;
    return Identity{size, static_cast<int64_t>(time.time_since_epoch().count())};
#else
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return Identity{static_cast<uint64_t>(st.st_size),
                    static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
#endif
}

// A directory, or any error while checking, counts as absent.
bool LocalDisk::exists(const std::string& path) const {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

FileResult LocalDisk::read(const std::string& path, std::string& out) const {
    return files::LocalFileSystem().readFile(path, out);
}

FileResult LocalDisk::replace(const std::string& path, std::string_view bytes) {
#ifdef _WIN32
    const std::string temp = path + ".novo";
    {
        std::ofstream o(temp, std::ios::binary | std::ios::trunc);
        o.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!o) return FileResult::failure("Falha ao gravar \"" + temp + "\"");
    }
    std::error_code ec;
    fs::rename(temp, path, ec);
    if (ec) return FileResult::failure("Falha ao renomear \"" + temp + "\": " + ec.message());
    return FileResult::success();
#else
    // mkostemp replaces the six X with a unique suffix and opens the file. The rename happens only
    // after the data is written and fsynced. On any failure the temporary is unlinked, so nothing
    // is left beside the journal. The Windows branch uses the fixed ".novo" name and syncs
    // nothing.
    std::string temp = path + ".novo-XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);  // 0600
    if (fd < 0) return FileResult::failure("Falha ao criar", temp, errno);
    FileResult r = writeAll(fd, bytes, temp);
    if (r && ::fsync(fd) != 0) r = FileResult::failure("Falha ao gravar", temp, errno);
    ::close(fd);
    if (r && ::rename(temp.c_str(), path.c_str()) != 0)
        r = FileResult::failure("Falha ao renomear", temp, errno);
    if (!r) {
        ::unlink(temp.c_str());
        return r;
    }
    // Syncing the folder makes the rename itself durable, not only the file's contents.
    return files::LocalFileSystem().syncFolder(files::folderOf(path));
#endif
}

FileResult LocalDisk::append(const std::string& path, std::string_view bytes) {
#ifdef _WIN32
    std::ofstream o(path, std::ios::binary | std::ios::app);
    o.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!o) return FileResult::failure("Falha ao gravar \"" + path + "\"");
    return FileResult::success();
#else
    // Opening without O_CREAT makes a missing journal an error rather than creating a new one. The
    // size fstat reads before any write is the length ftruncate restores.
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0) return FileResult::failure("Falha ao abrir", path, errno);
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int err = errno;
        ::close(fd);
        return FileResult::failure("Falha ao abrir", path, err);
    }
    FileResult r = writeAll(fd, bytes, path);
    if (r && ::fdatasync(fd) != 0) r = FileResult::failure("Falha ao gravar", path, errno);
    if (!r) {
        const std::string why = r.error;
        // A part written before the failure would sit in the middle of the journal once the
        // next write succeeds: the file goes back to what it was.
        // (When even that fails the writer rewrites the whole journal next time.)
        const int cut = ::ftruncate(fd, st.st_size);
        (void)cut;
        ::close(fd);
        // The truncate's own result is ignored; the error reported is the one from the write or
        // the sync.
        return FileResult::failure(why);
    }
    ::close(fd);
    return r;
#endif
}

FileResult LocalDisk::rename(const std::string& from, const std::string& to) {
    return files::LocalFileSystem().rename(from, to);
}

// Iteration stops at the first error and returns the names gathered so far. An entry whose type
// cannot be read is skipped. Sorting gives callers the same order on every call.
std::vector<std::string> LocalDisk::list(const std::string& folder) const {
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code tipo;
        if (it->is_regular_file(tipo)) names.push_back(it->path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

FileResult LocalDisk::remove(const std::string& path) {
    return files::LocalFileSystem().remove(path);
}

// LOCK_NB makes a held lock fail at once instead of waiting. The lock file is created when missing
// and stays on disk after the lock ends. On Windows a plain Lock is returned, which excludes no
// other process.
std::unique_ptr<Lock> LocalDisk::lock(const std::string& path) {
#ifdef _WIN32
    (void)path;
    return std::make_unique<Lock>();
#else
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return nullptr;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return nullptr;
    }
    return std::make_unique<FileLock>(fd);
#endif
}

// A relative XDG_STATE_HOME is ignored, and HOME is used instead. The empty result tells the
// caller there is nowhere to keep journals.
std::string journalFolder() {
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state && state[0] == '/') return std::string(state) + "/prendal/recovery";
    const char* home = std::getenv("HOME");
    if (home && home[0] != '\0') return std::string(home) + "/.local/state/prendal/recovery";
    return {};
}

// If absolute fails, the path is normalised as given. lexically_normal does not follow symbolic
// links, so two links to one file give two keys.
std::string normalPath(const std::string& path) {
    std::error_code ec;
    fs::path p = fs::absolute(fs::path(path), ec);
    if (ec) p = fs::path(path);
    return p.lexically_normal().string();
}

std::string journalPath(const std::string& folder, const std::string& quotationPath) {
    const std::string key = normalPath(quotationPath);
    // FNV-1a over the whole path names the journal; the file's own name, made safe, is there
    // for whoever looks into the folder.
    uint64_t h = 0xcbf29ce484222325ull;
    for (unsigned char c : key) {
        h ^= c;
        h *= 0x100000001b3ull;
    }
    // Keeps at most 40 bytes of the file name, mapping each byte outside letters, digits, '.', '_'
    // and '-' to '_'. For example, "cot 1.xml" becomes "cot_1.xml", and each byte of a non-ASCII
    // letter becomes one '_'.
    std::string name;
    for (unsigned char c : fs::path(key).filename().string()) {
        if (name.size() == 40) break;
        const bool safe = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                          (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
        name.push_back(safe ? static_cast<char>(c) : '_');
    }
    // Sixteen zero-padded lowercase hex digits plus the terminating null.
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
    return folder + "/" + name + "-" + hex + ".diario";
}

// The lock file sits beside the journal and is named after it, so it shares the journal's
// per-quotation key.
std::string lockPath(const std::string& journal) {
    return journal + ".trava";
}

}  // namespace recovery
