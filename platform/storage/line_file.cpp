/*
 * Checks a file's last byte with pread, leaving its offset alone; failures count as uncut.
 */
#include "platform/storage/line_file.h"

#include <sys/stat.h>
#include <unistd.h>

bool EndsInACutLine(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0 || info.st_size == 0) return false;
    char last = '\n';
    return ::pread(fd, &last, 1, info.st_size - 1) == 1 && last != '\n';
}
