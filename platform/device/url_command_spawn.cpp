// Starts the command without a shell and reaps it in the background.
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/core/log.h"
#include "platform/device/url_command.h"

extern char** environ;

void RunUrlCommand(const std::string& program, const std::string& url) {
    std::vector<char*> argv = {const_cast<char*>(program.c_str()), const_cast<char*>(url.c_str()), nullptr};
    pid_t pid = 0;
    int error = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
    if (error != 0) {
        Log::Warning("OpenURL: cannot start " + program + ": " + std::strerror(error));
        return;
    }
    // Reaps the launcher so it does not linger as a zombie; nothing is reported back.
    std::thread([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}
