// Whole-file writes that leave either the old file or the complete new one, never a part: a
// temporary file in the same folder, every write and the close checked, then a rename.
#pragma once

#include <sys/types.h>
#include <string>
#include <string_view>

// Empty when written; otherwise the system's reason ("No space left on device"). A crash or a
// full disk leaves the file as it was and no temporary file behind. A character device (a
// terminal, /dev/full) is written in place, since a rename would replace the device itself;
// any other path that is not a regular file is refused. `mode` is for a new file, less the umask.
std::string WriteFileAtomically(const std::string& path, std::string_view bytes, mode_t mode = 0666);
