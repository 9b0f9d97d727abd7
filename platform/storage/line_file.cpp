#include "platform/storage/line_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/core/regular_file.h"

bool EndsInACutLine(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0 || info.st_size == 0) return false;
    char last = '\n';
    return ::pread(fd, &last, 1, info.st_size - 1) == 1 && last != '\n';
}

namespace {

// A descriptor, or -1 with the reason: a FIFO or folder in the file's place is refused by name.
int OpenForAppending(const std::string& path, std::string& problem) {
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    try {
        return OpenRegularFile(path, O_RDWR | O_APPEND | O_CREAT);
    } catch (const FileReadError& e) {
        problem = e.Reason();
        return -1;
    }
}

}  // namespace

bool LineFile::Append(std::string_view line, bool add) {
    if (add) {
        _kept.append(line).push_back('\n');
        // A disk that stays full must not take all memory: the oldest lines go first.
        while (_kept.size() > kMaxKeptBytes) {
            const size_t end = _kept.find('\n');
            _kept.erase(0, end == std::string::npos ? _kept.size() : end + 1);
            ++_dropped;
        }
    }
    if (_kept.empty()) return true;
    std::string problem;
    int fd = OpenForAppending(_d.path, problem);
    if (fd >= 0) Rotate(fd, problem);
    if (fd < 0) {
        Fail(problem);
        return false;
    }
    // After a line a kill (or a full disk) cut short, these start on a line of their own.
    const std::string text = EndsInACutLine(fd) ? "\n" + _kept : _kept;
    // One write, unless the disk takes only part of it: then the rest once more, for the reason.
    size_t written = 0;
    int error = 0;
    while (written < text.size()) {
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error = n < 0 ? errno : ENOSPC;
            break;
        }
        written += static_cast<size_t>(n);
    }
    ::close(fd);
    if (written < text.size()) {
        // A cut line stays behind: every line not written whole goes again, whole.
        const size_t prefix = text.size() - _kept.size();
        const size_t done = written > prefix ? written - prefix : 0;
        if (const size_t last = done > 0 ? _kept.rfind('\n', done - 1) : std::string::npos;
            last != std::string::npos)
            _kept.erase(0, last + 1);
        Fail(std::strerror(error));
        return false;
    }
    _kept.clear();
    if (_failing) {
        _failing = false;
        if (_d.report) _d.report({});
    }
    return true;
}

void LineFile::Rotate(int& fd, std::string& problem) {
    if (_d.maxBytes == 0) return;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || info.st_size == 0) return;
    if (static_cast<size_t>(info.st_size) + _kept.size() <= _d.maxBytes) return;
    ::close(fd);
    std::error_code ignored;
    std::filesystem::rename(_d.path, _d.path + ".1", ignored);
    fd = OpenForAppending(_d.path, problem);
}

void LineFile::Fail(const std::string& problem) {
    if (_failing) return;
    _failing = true;
    if (_d.report) _d.report(problem);
}
