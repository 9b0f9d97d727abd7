// A real small disk for full-disk tests: a tmpfs of a few hundred KiB mounted on a fresh folder,
// in a mount namespace of the test process's own (a user namespace too when not root), so the
// mount goes with the process and programs it starts write to it. Fill() takes every free byte
// (writes then fail with ENOSPC, SQLite's with SQLITE_FULL); Free() gives the space back.
#pragma once

#include <cstddef>
#include <string>

#include "support/temp_folder.h"

class SmallDisk {
public:
    // Call before the process starts threads: a user namespace takes a single-threaded caller.
    explicit SmallDisk(size_t bytes);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    // False where the machine allows no such mount; Failure() then says why (for the skip).
    bool Mounted() const { return _mounted; }
    const std::string& Failure() const { return _failure; }
    const std::string& Path() const { return _folder.Path(); }
    std::string operator/(const std::string& name) const { return _folder / name; }

    void Fill();
    void Free();

private:
    TempFolder _folder;
    bool _mounted = false;
    std::string _failure;
};
