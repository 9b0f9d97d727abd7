/*
 * Puts the bytes in a hidden temporary file beside the target, flushes it, then renames it over
 * the target, so a reader sees the old content until the new is complete. Failures travel as errno
 * values between the steps and become text only on return. Character devices leave this path early
 * and are written directly.
 */
#include "platform/core/file_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

// 0, or the errno of the write that failed.
int WriteAll(int fd, std::string_view bytes) {
    // A write may take only part of the bytes: if 4 of 10 are accepted, the next pass offers the
    // remaining 6.
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return EIO;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return 0;
}

std::string Reason(int error) { return std::strerror(error); }

std::string WriteInPlace(const std::string& path, std::string_view bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return Reason(errno);
    const int failure = WriteAll(fd, bytes);
    if (::close(fd) != 0 && failure == 0) return Reason(errno);
    return failure ? Reason(failure) : std::string();
}

// A name of this process's own beside the target, hidden, so a folder listing never shows a
// half-written file under a name a reader would take.
std::string TemporaryName(const fs::path& target) {
    // The pid keeps processes apart, the counter keeps calls within one process apart.
    static std::atomic<unsigned> counter{0};
    return (target.parent_path() / ("." + target.filename().string() + ".tmp-" + std::to_string(::getpid()) +
                                    "-" + std::to_string(counter++)))
        .string();
}

}  // namespace

std::string WriteFileAtomically(const std::string& path, std::string_view bytes, mode_t mode) {
    struct stat existing {};
    if (::stat(path.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode)) {
        if (S_ISCHR(existing.st_mode)) return WriteInPlace(path, bytes);
        return S_ISDIR(existing.st_mode) ? Reason(EISDIR) : "not a regular file";
    }
    // A bare "a.txt" becomes "./a.txt", so the folder opened at the end has a name.
    const fs::path target = fs::path(path).parent_path().empty() ? fs::path(".") / path : fs::path(path);
    const std::string temp = TemporaryName(target);
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) return Reason(errno);
    int failure = WriteAll(fd, bytes);
    // Must come before the rename, or a crash could leave the target's name on data that never
    // reached the disk.
    if (failure == 0 && ::fsync(fd) != 0) failure = errno;
    if (::close(fd) != 0 && failure == 0) failure = errno;
    if (failure == 0 && ::rename(temp.c_str(), path.c_str()) != 0) failure = errno;
    if (failure != 0) {
        ::unlink(temp.c_str());
        return Reason(failure);
    }
    // The rename itself lasts once the folder is on disk.
    if (const int folder = ::open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return {};
}
