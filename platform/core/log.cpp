/*
 * Sends each message to up to three places: stderr, an optional file and the event's listeners.
 * The least level silences stderr below it and holds back debug lines from the file, while
 * listeners get everything. SetFile installs the file writer with a callback that only stores a
 * note; Write collects that note after appending and passes it on before the message itself.
 */
#include "platform/core/log.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

#include "platform/core/regular_file.h"
#include "platform/storage/line_file.h"

namespace {

// Null while no file is set. Being a function static, it is built on first use, so logging during
// static initialization finds it ready.
std::unique_ptr<LineFile>& LogFile() {
    static std::unique_ptr<LineFile> file;
    return file;
}
// What the log file's writer reported last, said once it is out of the write.
std::optional<std::string>& FileNote() {
    static std::optional<std::string> note;
    return note;
}

// One write per line, so lines of two processes sharing a stream do not interleave.
void WriteLine(std::FILE* to, std::string line) {
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), to);
}

}  // namespace

bool Log::Wants(LogType type) {
    // The file test can leave out Debug: the file takes debug lines only at level Debug, which the
    // first test already accepts.
    return static_cast<int>(type) >= static_cast<int>(s_stderrLevel) ||
           (type != LogType::Debug && LogFile()) || MessageLogged.HasListeners();
}

void Log::Write(LogType type, std::string_view message) {
    const bool shown = static_cast<int>(type) >= static_cast<int>(s_stderrLevel);
    if (s_stderr && shown) WriteLine(stderr, LogLineSinceStart(type, SecondsSinceProgramStart(), message));
    if (auto& file = LogFile(); file && (type != LogType::Debug || shown)) {
        file->Append(LogLineAt(type, std::chrono::system_clock::now(), message));
        // The file's own trouble goes to stderr and the listeners, not to the file.
        if (std::optional<std::string> note = std::exchange(FileNote(), std::nullopt)) {
            // The callback in SetFile begins a failure with "cannot" and a recovery with "the log
            // file", so rewording either can change the level.
            const LogType kind = note->starts_with("cannot") ? LogType::Error : LogType::Log;
            if (s_stderr && static_cast<int>(kind) >= static_cast<int>(s_stderrLevel))
                WriteLine(stderr, LogLineSinceStart(kind, SecondsSinceProgramStart(), *note));
            if (MessageLogged.HasListeners()) MessageLogged.Raise(kind, *note);
        }
    }
    if (MessageLogged.HasListeners()) MessageLogged.Raise(type, std::string(message));
}

void Log::SetFile(const std::string& path) {
    // Dropped first, so the warning below does not go to the old file, and a failed open leaves
    // file logging off.
    LogFile().reset();
    if (path.empty()) return;
    try {
        ::close(OpenRegularFile(path, O_WRONLY | O_APPEND | O_CREAT));
    } catch (const FileReadError& e) {
        Warning("cannot open log file " + path + ": " + e.Reason());
        return;
    }
    LogFile() = std::make_unique<LineFile>(LineFileDefinition{
        .path = path, .maxBytes = MaxFileBytes, .report = [path](const std::string& problem) {
            FileNote() = problem.empty() ? "the log file " + path + " is written again"
                                         : "cannot write the log file " + path + ": " + problem +
                                               "; its lines are kept and written once it can be";
        }});
}
