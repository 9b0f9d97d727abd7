// The record of calls into the stand-ins for outside SDKs: each call goes to the log and, as one
// JSON line, to an events file in the data folder, so a run can be inspected and tests can read
// what was sent. Main thread only.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

class ServiceEvents {
public:
    static constexpr const char* FileName = "service-events.jsonl";
    // Past this size the file becomes "service-events.jsonl.1" (replacing the one before).
    static constexpr size_t MaxFileBytes = 1 << 20;

    // Logs "[service] call: fields" and appends {"service", "call", ...fields} as one line with
    // one write, so a killed process leaves only whole lines behind. A file that cannot be written
    // logs one error (again only after a write has succeeded since) and the call goes on; the
    // lines it refused are kept (up to 1 MiB) and written first once it can be.
    static void Record(std::string_view service, std::string_view call,
                       const nlohmann::ordered_json& fields = nlohmann::ordered_json::object());

    // The events file of the data folder (Prefs::DataFolder()).
    static std::string FilePath();

    // Every whole line of the file, parsed; a last line without its newline (a write cut short)
    // and lines that are not JSON are left out. Empty when the file is missing.
    static std::vector<nlohmann::ordered_json> Read(const std::string& path = FilePath());
    // The recorded calls of one service, in order.
    static std::vector<nlohmann::ordered_json> ReadService(std::string_view service,
                                                           const std::string& path = FilePath());
};
