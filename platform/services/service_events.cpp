/*
 * Turns each SDK call into a log line and a JSON line in the data folder's events file, and parses
 * such files back. Recording looks up the folder anew and goes through one shared LineFile, which
 * carries refused lines from call to call. Reading opens the file by path on its own, so it sees
 * neither lines still held in memory nor those rotated into the ".1" file.
 */
#include "platform/services/service_events.h"

#include <filesystem>
#include <fstream>
#include <memory>

#include "platform/core/log.h"
#include "platform/core/regular_file.h"
#include "platform/storage/line_file.h"
#include "platform/storage/prefs.h"

namespace {

// The events file of the data folder in use; made again when the folder changes.
LineFile& EventsFile(const std::string& path) {
    // Static because the kept lines and the failure state must survive between calls.
    static std::unique_ptr<LineFile> file;
    if (!file || file->Path() != path)
        file = std::make_unique<LineFile>(LineFileDefinition{
            .path = path,
            .maxBytes = ServiceEvents::MaxFileBytes,
            .report = [path](const std::string& problem) {
                if (problem.empty())
                    Log::Plain("The service events file " + path + " is written again");
                else
                    Log::Error("Cannot write the service events file " + path + ": " + problem +
                               "; SDK calls are still logged, and recorded once it can be written");
            }});
    return *file;
}

}  // namespace

std::string ServiceEvents::FilePath() {
    return (std::filesystem::path(Prefs::DataFolder()) / FileName).string();
}

void ServiceEvents::Record(std::string_view service, std::string_view call,
                           const nlohmann::ordered_json& fields) {
    nlohmann::ordered_json event = {{"service", service}, {"call", call}};
    // A field named "service" or "call" would overwrite the entry set above.
    for (const auto& [key, value] : fields.items()) event[key] = value;
    constexpr auto kReplaceBadUtf8 = nlohmann::ordered_json::error_handler_t::replace;
    // Without fields the log line ends at the call's name, with no trailing space.
    const std::string details =
        fields.empty() ? std::string() : " " + fields.dump(-1, ' ', false, kReplaceBadUtf8);
    Log::Plain("[" + std::string(service) + "] " + std::string(call) + details);

    // Replacing invalid UTF-8 keeps one bad byte from losing the whole line.
    EventsFile(FilePath()).Append(event.dump(-1, ' ', false, kReplaceBadUtf8));
}

std::vector<nlohmann::ordered_json> ServiceEvents::Read(const std::string& path) {
    std::vector<nlohmann::ordered_json> events;
    std::string text;
    try {
        text = ReadRegularFile(path);
    } catch (const FileReadError& e) {
        // A missing file only means nothing has been recorded yet, so it is not logged.
        if (e.Error() != ENOENT) Log::Error(std::string("Service events: ") + e.what());
        return events;
    }
    size_t start = 0;
    // For "{}\n{" the first pass parses "{}" and moves start to 3; no newline follows, so the cut
    // "{" is never parsed.
    for (size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
        // With exceptions off, a bad line comes back as a discarded value and the loop goes on.
        auto event =
            nlohmann::ordered_json::parse(text.begin() + static_cast<std::ptrdiff_t>(start),
                                          text.begin() + static_cast<std::ptrdiff_t>(end), nullptr, false);
        if (!event.is_discarded()) events.push_back(std::move(event));
        start = end + 1;
    }
    return events;
}

std::vector<nlohmann::ordered_json> ServiceEvents::ReadService(std::string_view service,
                                                               const std::string& path) {
    std::vector<nlohmann::ordered_json> events;
    for (auto& event : Read(path))
        if (event.value("service", "") == service) events.push_back(std::move(event));
    return events;
}
