// The command the setting "app.openUrlCommand" names, run with an address (tests record what
// the game opens this way). The build picks one source: url_command_spawn.cpp on the desktop;
// url_command_none.cpp in the browser, which runs no programs.
#pragma once

#include <string>

void RunUrlCommand(const std::string& program, const std::string& url);
