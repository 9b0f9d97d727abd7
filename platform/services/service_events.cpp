#include "platform/services/service_events.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/core/log.h"
#include "platform/core/regular_file.h"
#include "platform/storage/line_file.h"
#include "platform/storage/prefs.h"

namespace {

bool s_errorLogged = false;

// One write of the whole line, so lines from several processes never interleave.
bool AppendLine(const std::string& path, const std::string& line, std::string& problem) {
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    int fd = -1;
    try {
        fd = OpenRegularFile(path, O_RDWR | O_APPEND | O_CREAT);
    } catch (const FileReadError& e) {
        problem = e.Reason();
        return false;
    }
    // After a line a kill cut short, this one starts a line of its own.
    const std::string text = EndsInACutLine(fd) ? "\n" + line : line;
    ssize_t written = 0;
    do {
        written = ::write(fd, text.data(), text.size());
    } while (written < 0 && errno == EINTR);
    if (written < 0)
        problem = std::strerror(errno);
    else if (static_cast<size_t>(written) != text.size())
        problem =
            "short write (" + std::to_string(written) + " of " + std::to_string(text.size()) + " bytes)";
    ::close(fd);
    return problem.empty();
}

}  // namespace

std::string ServiceEvents::FilePath() {
    return (std::filesystem::path(Prefs::DataFolder()) / FileName).string();
}

void ServiceEvents::Record(std::string_view service, std::string_view call,
                           const nlohmann::ordered_json& fields) {
    nlohmann::ordered_json event = {{"service", service}, {"call", call}};
    for (const auto& [key, value] : fields.items()) event[key] = value;
    constexpr auto kReplaceBadUtf8 = nlohmann::ordered_json::error_handler_t::replace;
    const std::string details =
        fields.empty() ? std::string() : " " + fields.dump(-1, ' ', false, kReplaceBadUtf8);
    Log::Plain("[" + std::string(service) + "] " + std::string(call) + details);

    const std::string path = FilePath();
    std::string problem;
    // Replacing invalid UTF-8 keeps one bad byte from losing the whole line.
    if (AppendLine(path, event.dump(-1, ' ', false, kReplaceBadUtf8) + "\n", problem)) {
        s_errorLogged = false;
        return;
    }
    if (s_errorLogged) return;
    s_errorLogged = true;
    Log::Error("Cannot write the service events file " + path + ": " + problem +
               "; SDK calls are still logged, but not recorded");
}

std::vector<nlohmann::ordered_json> ServiceEvents::Read(const std::string& path) {
    std::vector<nlohmann::ordered_json> events;
    std::string text;
    try {
        text = ReadRegularFile(path);
    } catch (const FileReadError& e) {
        if (e.Error() != ENOENT) Log::Error(std::string("Service events: ") + e.what());
        return events;
    }
    size_t start = 0;
    for (size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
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
