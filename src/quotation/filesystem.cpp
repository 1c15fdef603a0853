/*
 * Gives the local-disk file operations, each returning a FileResult. A failure's text names the
 * operation, the path in quotes and the system's error message. Reading loads a whole file into a
 * string. On POSIX, writing uses raw descriptors and forces the data to disk before it reports
 * success. Rename and remove use std::filesystem error codes instead of exceptions.
 */
#include "quotation/filesystem.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

namespace quotation {

namespace {

FileResult fail(const std::string& what, const std::string& path, int err) {
    return FileResult::failure(what + " \"" + path + "\": " + std::strerror(err));
}

}  // namespace

// The error code is swallowed, so missing paths, directories and failed queries all give false.
bool LocalFileSystem::exists(const std::string& path) const {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

FileResult LocalFileSystem::readFile(const std::string& path, std::string& out) const {
    std::ifstream in(path, std::ios::binary);
    if (!in) return fail("Não foi possível abrir o arquivo", path, errno);
    // The size comes from seeking to the end. An empty file succeeds with an empty `out`.
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size < 0) return fail("Não foi possível ler o arquivo", path, errno);
    in.seekg(0, std::ios::beg);
    out.resize(static_cast<size_t>(size));
    if (size > 0 && !in.read(out.data(), size))
        return fail("Não foi possível ler o arquivo", path, errno);
    return FileResult::success();
}

FileResult LocalFileSystem::writeFile(const std::string& path, std::string_view bytes) {
#ifndef _WIN32
    // Written with the system calls so that the data can be forced to the disk before the file
    // is renamed into place: a crash then leaves either the old file or the complete new one.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return fail("Não foi possível criar o arquivo", path, errno);
    // The loop carries on after partial writes and retries calls interrupted by a signal.
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            // errno is saved before close, which may overwrite it.
            const int err = errno;
            ::close(fd);
            return fail("Não foi possível gravar o arquivo", path, err);
        }
        done += static_cast<size_t>(n);
    }
    if (::fsync(fd) != 0) {
        const int err = errno;
        ::close(fd);
        return fail("Não foi possível gravar o arquivo", path, err);
    }
    // Close can report a write error that was held back until then.
    if (::close(fd) != 0) return fail("Não foi possível gravar o arquivo", path, errno);
    return FileResult::success();
#else
    // The file is truncated or created. After the write and flush, any failure in the chain shows
    // in the stream's state.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return fail("Não foi possível criar o arquivo", path, errno);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    if (!out) return fail("Não foi possível gravar o arquivo", path, errno);
    return FileResult::success();
#endif
}

FileResult LocalFileSystem::rename(const std::string& from, const std::string& to) {
    std::error_code ec;
    std::filesystem::rename(from, to, ec);
    if (ec) return fail("Não foi possível renomear o arquivo", from, ec.value());
    return FileResult::success();
}

// Removing a path that does not exist returns false without an error code, which counts as
// success.
FileResult LocalFileSystem::remove(const std::string& path) {
    std::error_code ec;
    if (!std::filesystem::remove(path, ec) && ec)
        return fail("Não foi possível excluir o arquivo", path, ec.value());
    return FileResult::success();
}

}  // namespace quotation
