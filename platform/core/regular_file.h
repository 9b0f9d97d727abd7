// Opening the files the programs are given (settings, assets, fonts, sounds, stored ids, files
// they append to): every reader comes through here, so a folder, FIFO, device or socket in a
// file's place is an error that names it, and a FIFO never holds the program waiting.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

enum class FileKind { Missing, Regular, Folder, Fifo, CharacterDevice, BlockDevice, Socket, Other };

// What is at the path, links followed.
FileKind KindOfFile(const std::filesystem::path& path);
// "a folder", "a FIFO", "a character device", ... for messages.
std::string_view FileKindName(FileKind kind);
// "it is a FIFO, not a regular file": for files a library opens itself (SQLite), checked first.
std::string NotARegularFile(FileKind kind);

// Why a file could not be opened or read. what() is "cannot read FILE: REASON" (or "cannot
// open"); Reason() alone is "it is a FIFO, not a regular file" or the system's text ("No such
// file or directory").
class FileReadError : public std::runtime_error {
public:
    FileReadError(std::string_view verb, const std::filesystem::path& file, FileKind kind, int error);

    FileKind Kind() const { return _kind; }  // what is at the path; Missing when nothing is
    int Error() const { return _error; }     // errno (ENOENT: nothing there), 0 when the kind is the fault
    const std::string& Reason() const { return _reason; }

private:
    FileKind _kind;
    int _error;
    std::string _reason;
};

// A descriptor of the regular file opened with `flags` (O_RDONLY; O_RDWR | O_APPEND | O_CREAT;
// ...), close-on-exec; the caller closes it. The kind is checked on the opened file, so nothing
// can be swapped in between the check and the use. Throws FileReadError.
int OpenRegularFile(const std::filesystem::path& file, int flags, mode_t mode = 0644);

// The whole content of a regular file. Throws FileReadError.
std::string ReadRegularFile(const std::filesystem::path& file);
