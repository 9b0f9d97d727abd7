// The browser runs no programs: the address is said and left unopened.
#include "platform/core/log.h"
#include "platform/device/url_command.h"

void RunUrlCommand(const std::string& program, const std::string& url) {
    Log::Warning("OpenURL: the browser runs no commands (" + program + "); " + url + " is not opened");
}
