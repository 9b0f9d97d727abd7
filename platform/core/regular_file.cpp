/*
 * Opens files by path and turns away whatever is not a regular file, saying what was found
 * instead. OpenRegularFile opens first and then asks the open descriptor for its kind; KindOfFile
 * asks the path and serves to explain an open that failed. ReadRegularFile builds on the first,
 * reads to the end of the file and rewords the error from opening to reading. Failures to open or
 * read leave as a FileReadError that carries the kind and the errno, from which ReasonFor picks
 * the text.
 */
#include "platform/core/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace {

FileKind KindOfMode(mode_t mode) {
    if (S_ISREG(mode)) return FileKind::Regular;
    if (S_ISDIR(mode)) return FileKind::Folder;
    if (S_ISFIFO(mode)) return FileKind::Fifo;
    if (S_ISCHR(mode)) return FileKind::CharacterDevice;
    if (S_ISBLK(mode)) return FileKind::BlockDevice;
    if (S_ISSOCK(mode)) return FileKind::Socket;
    return FileKind::Other;
}

// The system's text is used where the kind explains nothing. A folder opened for writing fails
// with EISDIR, but its kind says more, so the reason is "it is a folder, not a regular file".
std::string ReasonFor(FileKind kind, int error) {
    if (error != 0 && (kind == FileKind::Missing || kind == FileKind::Regular || kind == FileKind::Other))
        return std::strerror(error);
    return NotARegularFile(kind);
}

// Closes its descriptor on every way out of a scope, exceptions included, unless Release has
// handed it over.
class Descriptor {
public:
    explicit Descriptor(int fd) : _fd(fd) {}
    ~Descriptor() {
        if (_fd >= 0) ::close(_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return _fd; }
    // Leaves -1 behind, which the destructor skips, so the caller's descriptor stays open.
    int Release() { return std::exchange(_fd, -1); }

private:
    int _fd;
};

}  // namespace

// Any failure of stat reads as Missing: a link whose target is gone, or a path behind a folder
// that may not be searched.
FileKind KindOfFile(const std::filesystem::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return FileKind::Missing;
    return KindOfMode(info.st_mode);
}

std::string_view FileKindName(FileKind kind) {
    switch (kind) {
        case FileKind::Missing:
            return "missing";
        case FileKind::Regular:
            return "a regular file";
        case FileKind::Folder:
            return "a folder";
        case FileKind::Fifo:
            return "a FIFO";
        case FileKind::CharacterDevice:
            return "a character device";
        case FileKind::BlockDevice:
            return "a block device";
        case FileKind::Socket:
            return "a socket";
        case FileKind::Other:
            break;
    }
    return "not a file";
}

std::string NotARegularFile(FileKind kind) {
    return "it is " + std::string(FileKindName(kind)) + ", not a regular file";
}

FileReadError::FileReadError(std::string_view verb, const std::filesystem::path& file, FileKind kind,
                             int error)
    : std::runtime_error(std::string(verb) + " " + file.string() + ": " + ReasonFor(kind, error)),
      _kind(kind),
      _error(error),
      _reason(ReasonFor(kind, error)) {}

int OpenRegularFile(const std::filesystem::path& file, int flags, mode_t mode) {
    // Without O_NONBLOCK opening a FIFO would wait for its other end.
    Descriptor fd(::open(file.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode));
    if (fd.Get() < 0) {
        // Saved first, because the stat inside KindOfFile may overwrite errno.
        const int error = errno;
        // A socket cannot be opened at all: its kind says more than ENXIO.
        throw FileReadError("cannot open", file, KindOfFile(file), error);
    }
    struct stat info {};
    if (::fstat(fd.Get(), &info) != 0) throw FileReadError("cannot open", file, FileKind::Other, errno);
    // The error is 0 because the open itself succeeded, which makes ReasonFor name the kind.
    if (const FileKind kind = KindOfMode(info.st_mode); kind != FileKind::Regular)
        throw FileReadError("cannot open", file, kind, 0);
    // Back to ordinary waits for the file's own reads and writes.
    if (const int now = ::fcntl(fd.Get(), F_GETFL); now >= 0) ::fcntl(fd.Get(), F_SETFL, now & ~O_NONBLOCK);
    return fd.Release();
}

std::string ReadRegularFile(const std::filesystem::path& file) {
    // Kind and errno pass through unchanged, so a caller can still test for ENOENT.
    const auto open = [&file] {
        try {
            return OpenRegularFile(file, O_RDONLY);
        } catch (const FileReadError& e) {
            throw FileReadError("cannot read", file, e.Kind(), e.Error());
        }
    };
    const Descriptor fd(open());
    std::string text;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd.Get(), buffer, sizeof buffer);
        if (got == 0) break;
        if (got < 0) {
            // A signal came before any byte was read; nothing is lost by asking again.
            if (errno == EINTR) continue;
            throw FileReadError("cannot read", file, FileKind::Regular, errno);
        }
        // A read may give fewer bytes than the buffer holds, so only a result of 0 ends the loop.
        text.append(buffer, static_cast<size_t>(got));
    }
    return text;
}
