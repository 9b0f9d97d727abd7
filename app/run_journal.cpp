/*
 * Turns save events of the stats and changes in three stored report texts into lines of one file.
 * StartFromSettings checks the file and creates the component; Start writes the baseline line and
 * subscribes to both save events; LateUpdate then compares the stored texts each frame and adds
 * the ticks. The remembered texts link the two: Start has to fill them before the first
 * comparison, or reports already in the store would be written again as changes.
 */
#include "app/run_journal.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "data/player_data.h"
#include "data/stat_keys.h"
#include "data/stats/player_stats.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/regular_file.h"
#include "platform/core/settings.h"
#include "platform/core/time.h"
#include "platform/storage/line_file.h"
#include "platform/storage/prefs.h"
#include "toolkit/gm/kes_gm_player_progress.h"
#include "toolkit/gm/kes_gm_session_reporting.h"

void RunJournal::DeclareSetting() {
    Settings::DeclareKey(FileSetting,
                         "a file the player appends a line to at every save pass of the stats and every "
                         "change of the reports waiting to be sent, for crash tests (default: none)");
}

void RunJournal::StartFromSettings() {
    const std::string path = Settings::GetString(FileSetting);
    if (path.empty()) return;
    // Opened and closed at once, so that the file exists and a bad path stops the start here with
    // its reason. The component itself is handed just the path.
    try {
        ::close(OpenRegularFile(path, O_RDWR | O_CREAT | O_APPEND));
    } catch (const FileReadError& e) {
        throw std::runtime_error("the journal " + path + " cannot be opened: " + e.Reason());
    }
    GameObject& object = GameObject::Create("_RunJournal");
    DontDestroyOnLoad(object);
    // After a line a killed run left cut short, this run's lines start on a line of their own; a
    // full disk keeps them until it takes them again.
    object.AddComponent<RunJournal>(
        LineFileDefinition{.path = path, .report = [path](const std::string& problem) {
                               // An empty problem text means that writing works again.
                               if (problem.empty())
                                   Log::Plain("the journal " + path + " is written again");
                               else
                                   Log::Error("cannot write the journal " + path + ": " + problem +
                                              "; its lines are kept meanwhile");
                           }});
}

void RunJournal::Start() {
    // The start line carries what the run found stored; the lines after it are changes.
    nlohmann::ordered_json start = Stats("start");
    start["pid"] = ::getpid();
    // One read feeds both the line and the remembered text, so a later change is measured against
    // exactly what the start line shows.
    start["progress"] = _progress = WaitingReports(KesGmPlayerProgress::PlayerProgressKey);
    start["sessions"] = _sessions = WaitingReports(KesGmSessionReporting::SentImpressionDataKey);
    start["accepted"] = _accepted = WaitingReports(KesGmSessionReporting::UpdatedSessionDataKeysKey);
    Write(std::move(start));
    // Subscribed after the start line is written, so no save pass can put its line ahead of it.
    _saving = PlayerStats::Saving.Subscribe([this] { Write(Stats("saving")); });
    _saved = PlayerStats::Saved.Subscribe([this] { Write(Stats("saved")); });
}

void RunJournal::OnDestroy() {
    // Both handlers capture this component, so they must not outlive it.
    PlayerStats::Saving.Unsubscribe(_saving);
    PlayerStats::Saved.Unsubscribe(_saved);
}

void RunJournal::LateUpdate() {
    NoteWaitingReports();
    if (Time::RealtimeSinceStartup() < _nextTick) return;
    // Steps by one instead of restarting from the current time, so ticks do not drift. After a
    // stall they catch up one per frame: at 5.2 s with 3 due, three frames in a row write a tick,
    // then the next waits for 6.
    _nextTick += 1;
    Write({{"event", "tick"}, {"t", Time::RealtimeSinceStartup()}});
}

void RunJournal::Write(nlohmann::ordered_json line) {
    // A damaged store may hand back bytes that are not UTF-8; they are written replaced.
    _file.Append(line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

nlohmann::ordered_json RunJournal::Stats(const char* event) const {
    nlohmann::ordered_json line = {{"event", event}, {"t", Time::RealtimeSinceStartup()}};
    // Without a coin stat the line keeps just its event and time.
    if (!PlayerStats::HasStat(StatKeys::CurrencyAmount)) return line;
    const PlayerData& player = PlayerData::Instance();
    line["coins"] = player.CurrencyAmount();
    line["level"] = player.PlayerLevel();
    line["weapons"] = static_cast<std::string>(PlayerStats::Get<std::string>(StatKeys::OpenWeaponIds));
    return line;
}

// A closed store and a failed read both give an empty text, the same as an empty entry. If reads
// start to fail after a non-empty text, the journal shows a change to empty.
std::string RunJournal::WaitingReports(const char* key) {
    if (!Prefs::IsOpen()) return {};
    try {
        return Prefs::GetString(key);
    } catch (const PrefsError&) {
        return {};  // the game's own reads say it; the journal is no reason to stop
    }
}

void RunJournal::NoteWaitingReports() {
    auto note = [this](const char* event, const char* key, std::string& last) {
        std::string text = WaitingReports(key);
        if (text == last) return;
        last = std::move(text);
        // Built from last, because text has been moved from.
        Write({{"event", event}, {"t", Time::RealtimeSinceStartup()}, {"text", last}});
    };
    note("progress", KesGmPlayerProgress::PlayerProgressKey, _progress);
    note("sessions", KesGmSessionReporting::SentImpressionDataKey, _sessions);
    note("accepted", KesGmSessionReporting::UpdatedSessionDataKeysKey, _accepted);
}
