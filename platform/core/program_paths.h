// Where a program finds its shipped files: beside its executable, in the share folder of the
// prefix it is installed in (bin/game -> share/ragdoll-blast/). The build tree has the same shape,
// so a program runs the same from the build, an install or a moved install. Header-only for
// gm-server, which does not link the engine.
#pragma once

#include <filesystem>
#include <string>
#include <system_error>

// The folder of the running executable; empty when the kernel does not say.
inline std::filesystem::path ExecutableFolder() {
    std::error_code error;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : exe.parent_path();
}

// <prefix>/share/ragdoll-blast for an executable in <prefix>/bin.
inline std::filesystem::path ProgramDataFolder() {
    const std::filesystem::path bin = ExecutableFolder();
    if (bin.empty()) return {};
    return (bin / ".." / "share" / "ragdoll-blast").lexically_normal();
}

// The shipped settings file of that name ("game.json", "gm-server.json").
inline std::filesystem::path ProgramConfigFile(const std::string& name) {
    return ProgramDataFolder() / "config" / name;
}
