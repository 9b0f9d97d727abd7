#include "support/small_disk.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

bool WriteFile(const std::string& path, const std::string& text) {
    std::ofstream out(path);
    out << text;
    return static_cast<bool>(out.flush());
}

// A mount namespace of this process's own: directly as root, else inside a user namespace
// where this process is root. Empty on success, else why not.
std::string OwnMountNamespace() {
    if (::unshare(CLONE_NEWNS) == 0) return {};
    const int direct = errno;
    const uid_t uid = ::getuid();
    const gid_t gid = ::getgid();
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
        return std::string("no mount namespace of its own (") + std::strerror(direct) +
               "; a user namespace: " + std::strerror(errno) + ")";
    if (!WriteFile("/proc/self/setgroups", "deny") ||
        !WriteFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
        !WriteFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
        return "cannot map the user into its user namespace";
    return {};
}

}  // namespace

SmallDisk::SmallDisk(size_t bytes) {
    if (std::string failure = OwnMountNamespace(); !failure.empty()) {
        _failure = "this machine gives the test " + failure + ", so it cannot mount a small tmpfs";
        return;
    }
    // Mounts made from here on stay in this namespace.
    if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", Path().c_str(), "tmpfs", 0, ("size=" + std::to_string(bytes)).c_str()) != 0) {
        _failure = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
        return;
    }
    _mounted = true;
}

SmallDisk::~SmallDisk() {
    if (!_mounted) return;
    Free();
    // The folder's own removal needs the mount gone; a busy one goes with the process.
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(Path(), ignored))
        std::filesystem::remove_all(entry.path(), ignored);
    ::umount2(Path().c_str(), MNT_DETACH);
}

void SmallDisk::Fill() {
    const int fd = ::open((*this / "filler").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return;
    const std::vector<char> block(4096, 'f');
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    // The last page may take a few bytes more.
    while (::write(fd, block.data(), 1) > 0) {
    }
    ::close(fd);
}

void SmallDisk::Free() {
    std::error_code ignored;
    std::filesystem::remove(*this / "filler", ignored);
}
