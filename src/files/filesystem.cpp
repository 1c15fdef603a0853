/*
 * Turns system error numbers into Portuguese messages, splits paths, and gives LocalFileSystem one
 * version built on POSIX calls and one built on the standard library for Windows. saveFile joins
 * the pieces. It writes the bytes to a new, uniquely named temporary file in the target's folder,
 * renames that file over the target, and then flushes the folder. A reader of the target therefore
 * finds the old whole file or the new whole one. Only the POSIX version flushes data and folder
 * entries to the disk.
 */
#include "files/filesystem.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <new>
#include <random>
#include <system_error>

#ifdef _WIN32
#include <fstream>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace files {

// Codes not listed come back as a numbered message. EDQUOT is listed only where the platform
// defines it.
std::string systemError(int err) {
    switch (err) {
        case ENOENT:
            return "arquivo ou pasta não encontrado";
        case EACCES:
        case EPERM:
            return "permissão negada";
        case ENOSPC:
            return "não há espaço livre no disco";
#ifdef EDQUOT
        case EDQUOT:
            return "a cota de disco foi excedida";
#endif
        case EROFS:
            return "o disco só permite leitura";
        case EEXIST:
            return "o arquivo já existe";
        case EISDIR:
            return "é uma pasta, não um arquivo";
        case ENOTDIR:
            return "uma parte do caminho não é uma pasta";
        case ENAMETOOLONG:
            return "nome de arquivo longo demais";
        case EIO:
            return "erro de leitura ou gravação no disco";
        case EBUSY:
        case ETXTBSY:
            return "o arquivo está em uso";
        case EMFILE:
        case ENFILE:
            return "arquivos abertos demais";
        case EFBIG:
            return "arquivo grande demais";
        case ENOMEM:
            return "memória insuficiente";
        case EXDEV:
            return "origem e destino estão em discos diferentes";
        case ELOOP:
            return "atalhos em círculo no caminho";
        case EINVAL:
            return "operação inválida para este arquivo";
        default:
            return "erro do sistema número " + std::to_string(err);
    }
}

// Builds text of the form `what "path": reason`, so each message names both the action and the
// file.
FileResult FileResult::failure(std::string_view what, std::string_view path, int err) {
    std::string text(what);
    text += " \"";
    text += path;
    text += "\": ";
    text += systemError(err);
    return failure(std::move(text));
}

// The folder keeps its trailing separator, so folder + name rebuilds the path. For "/d/a.db" it
// returns "/d/", and nameOf gives "a.db". A bare name has no separator and gets an empty folder.
// Windows accepts both slash kinds.
std::string folderOf(const std::string& path) {
#ifdef _WIN32
    const size_t sep = path.find_last_of("/\\");
#else
    const size_t sep = path.find_last_of('/');
#endif
    return sep == std::string::npos ? std::string() : path.substr(0, sep + 1);
}

std::string nameOf(const std::string& path) {
    return path.substr(folderOf(path).size());
}

namespace {

// Six characters that make a new file's name unique; a clash is caught by the exclusive
// creation and another end is tried.
std::string uniqueEnd() {
    // The counter and the clock are mixed into the seed, so two calls close together in time, or a
    // random_device that repeats itself, still give different seeds.
    static std::atomic<unsigned> counter{0};
    static const std::string kChars = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device rd;
    std::mt19937_64 gen(
        (uint64_t{rd()} << 32) ^ counter++ ^
        static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
    std::string end(6, 'A');
    for (char& c : end)
        c = kChars[gen() % kChars.size()];
    return end;
}

// How many clashing names writeNewFile tries before it gives up with EEXIST.
constexpr int kUniqueTries = 100;

}  // namespace

// True only for a regular file. Errors and folders both give false.
bool LocalFileSystem::exists(const std::string& path) const {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

#ifndef _WIN32

namespace {

// Closes a descriptor however the function that opened it ends.
struct Descriptor {
    int fd;
    explicit Descriptor(int f) : fd(f) {}
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
    // Gives the descriptor up so the destructor no longer closes it. writeNewFile does this to
    // close the file itself and check the result of close.
    int release() {
        const int f = fd;
        fd = -1;
        return f;
    }
};

// write may take fewer bytes than asked, so the loop continues from `done`. An interrupted call is
// retried. The result is 0 or the failing errno.
int writeAll(int fd, std::string_view bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        done += static_cast<size_t>(n);
    }
    return 0;
}

}  // namespace

FileResult LocalFileSystem::readFile(const std::string& path, std::string& out) const {
    Descriptor in(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.fd < 0) return FileResult::failure("Não foi possível abrir o arquivo", path, errno);
    struct stat st {};
    if (::fstat(in.fd, &st) != 0)
        return FileResult::failure("Não foi possível ler o arquivo", path, errno);
    // Opening a folder read-only can succeed, so folders are rejected here with EISDIR.
    if (S_ISDIR(st.st_mode))
        return FileResult::failure("Não foi possível ler o arquivo", path, EISDIR);
    try {
        out.clear();
        // One byte past the known size: the read that finds the end then has room without a
        // larger buffer, which would copy the whole file once more.
        out.resize(static_cast<size_t>(st.st_size) + 1);
        size_t done = 0;
        for (;;) {
            // Reached only when the file has grown past its size at fstat. The buffer grows by 64
            // KiB at a time.
            if (done == out.size()) out.resize(out.size() + 65536);  // a file still growing
            const ssize_t n = ::read(in.fd, out.data() + done, out.size() - done);
            if (n < 0) {
                if (errno == EINTR) continue;
                const int err = errno;
                out.clear();
                return FileResult::failure("Não foi possível ler o arquivo", path, err);
            }
            // A read of zero bytes marks the end of the file. The resize after the loop drops the
            // spare byte and any unused growth.
            if (n == 0) break;
            done += static_cast<size_t>(n);
        }
        out.resize(done);
    } catch (const std::bad_alloc&) {
        out.clear();
        out.shrink_to_fit();
        return FileResult::failure("Não foi possível ler o arquivo", path, ENOMEM);
    }
    return FileResult::success();
}

FileResult LocalFileSystem::writeNewFile(const std::string& folder, const std::string& prefix,
                                         std::string_view bytes, std::string& created) {
    std::string path;
    int fd = -1;
    for (int tries = 0; tries < kUniqueTries && fd < 0; ++tries) {
        path = folder + prefix + uniqueEnd() + ".tmp";
        // O_EXCL makes creation fail if the name exists, so an existing file is never overwritten.
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        // Only a name clash is worth another try. Any other error, such as a missing folder, stops
        // at once.
        if (fd < 0 && errno != EEXIST)
            return FileResult::failure("Não foi possível criar o arquivo", path, errno);
    }
    if (fd < 0) return FileResult::failure("Não foi possível criar o arquivo", path, EEXIST);
    Descriptor out(fd);
    // The data reaches the disk before the file can be renamed into place: a crash then leaves
    // either the old file or the complete new one.
    int err = writeAll(out.fd, bytes);
    if (err == 0 && ::fsync(out.fd) != 0) err = errno;
    // A failing close counts as a failed write, and the partial file is unlinked like any other
    // failure.
    if (err == 0 && ::close(out.release()) != 0) err = errno;
    if (err != 0) {
        ::unlink(path.c_str());
        return FileResult::failure("Não foi possível gravar o arquivo", path, err);
    }
    created = path;
    return FileResult::success();
}

FileResult LocalFileSystem::rename(const std::string& from, const std::string& to) {
    // POSIX rename replaces an existing `to` in one step. From a different disk it fails with
    // EXDEV.
    if (::rename(from.c_str(), to.c_str()) != 0)
        return FileResult::failure("Não foi possível renomear o arquivo", from, errno);
    return FileResult::success();
}

FileResult LocalFileSystem::remove(const std::string& path) {
    // A file that is already gone counts as removed.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT)
        return FileResult::failure("Não foi possível excluir o arquivo", path, errno);
    return FileResult::success();
}

FileResult LocalFileSystem::syncFolder(const std::string& folder) {
    // An empty folder, as folderOf gives for a bare name, means the current folder.
    const std::string dir = folder.empty() ? std::string(".") : folder;
    Descriptor d(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (d.fd < 0) return FileResult::failure("Não foi possível abrir a pasta", dir, errno);
    // Some file systems cannot flush a folder; their entries are as safe as they get.
    if (::fsync(d.fd) != 0 && errno != EINVAL && errno != ENOTSUP)
        return FileResult::failure("Não foi possível gravar a pasta", dir, errno);
    return FileResult::success();
}

bool LocalFileSystem::sameFile(const std::string& a, const std::string& b) const {
    struct stat sa {
    }, sb{};
    if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
    // Two paths name one file when device and inode match, so links and different spellings of one
    // path compare equal. A path that cannot be examined gives false.
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

#else  // Windows: the standard library only, without flushing to the disk.

FileResult LocalFileSystem::readFile(const std::string& path, std::string& out) const {
    std::ifstream in(path, std::ios::binary);
    if (!in) return FileResult::failure("Não foi possível abrir o arquivo", path, errno);
    try {
        out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } catch (const std::bad_alloc&) {
        out.clear();
        return FileResult::failure("Não foi possível ler o arquivo", path, ENOMEM);
    }
    // bad() marks a read error. Reaching the end sets only eof and fail, which are expected after
    // reading to the end.
    if (in.bad()) return FileResult::failure("Não foi possível ler o arquivo", path, EIO);
    return FileResult::success();
}

FileResult LocalFileSystem::writeNewFile(const std::string& folder, const std::string& prefix,
                                         std::string_view bytes, std::string& created) {
    for (int tries = 0; tries < kUniqueTries; ++tries) {
        const std::string path = folder + prefix + uniqueEnd() + ".tmp";
        // A name that is taken is skipped. The ofstream opened next would otherwise truncate that
        // file.
        if (exists(path)) continue;
        std::ofstream out(path, std::ios::binary);
        if (!out) return FileResult::failure("Não foi possível criar o arquivo", path, errno);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.close();
        // close flushes the stream, so its failure state covers both the write and the flush.
        if (!out) {
            std::error_code ec;
            std::filesystem::remove(path, ec);
            return FileResult::failure("Não foi possível gravar o arquivo", path, EIO);
        }
        created = path;
        return FileResult::success();
    }
    // Every try found a taken name.
    return FileResult::failure("Não foi possível criar o arquivo", folder + prefix, EEXIST);
}

FileResult LocalFileSystem::rename(const std::string& from, const std::string& to) {
    std::error_code ec;
    std::filesystem::rename(from, to, ec);
    if (ec) return FileResult::failure("Não foi possível renomear o arquivo", from, ec.value());
    return FileResult::success();
}

FileResult LocalFileSystem::remove(const std::string& path) {
    std::error_code ec;
    // remove returns false without an error code when the file did not exist, and that counts as
    // success.
    if (!std::filesystem::remove(path, ec) && ec)
        return FileResult::failure("Não foi possível excluir o arquivo", path, ec.value());
    return FileResult::success();
}

// No folder flush is done in this version.
FileResult LocalFileSystem::syncFolder(const std::string&) {
    return FileResult::success();
}

bool LocalFileSystem::sameFile(const std::string& a, const std::string& b) const {
    std::error_code ec;
    return std::filesystem::equivalent(a, b, ec);
}

#endif

FileResult saveFile(FileSystem& fs, const std::string& path, std::string_view bytes) {
    const std::string folder = folderOf(path);
    std::string temp;
    // The temporary file sits next to the target with the target's name and a dot as prefix. For
    // "/d/a.db" this gives something like "/d/a.db.K3P9QZ.tmp". Keeping it in the same folder
    // keeps the rename on one disk.
    if (FileResult r = fs.writeNewFile(folder, nameOf(path) + ".", bytes, temp); !r) return r;
    if (FileResult r = fs.rename(temp, path); !r) {
        // A failed rename leaves the target untouched, and the temporary file is removed.
        fs.remove(temp);
        return r;
    }
    // Flushing the folder makes the rename's new entry survive a crash.
    return fs.syncFolder(folder);
}

}  // namespace files
