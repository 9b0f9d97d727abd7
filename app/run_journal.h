// A line per event of what a run keeps, for crash tests: each save pass of the stats with the
// coins, level and owned weapons it writes, each change of the reports waiting in the store (the
// start line carries them as found) and a tick per second. One JSON object a line, each written
// by one write(2), so a killed process leaves whole lines only. On with the setting "journal.file".
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "platform/core/component.h"
#include "platform/core/event.h"
#include "platform/storage/line_file.h"

class RunJournal final : public Behaviour {
public:
    static constexpr const char* FileSetting = "journal.file";
    // Makes the setting a known key; call before the settings are checked.
    static void DeclareSetting();
    // When the setting names a file: opens it for appending (created when missing) and starts
    // the journal on a persistent object with a "start" line. Call once the scene is loaded,
    // after the stats. Throws std::runtime_error naming the file when it cannot be opened.
    static void StartFromSettings();

    explicit RunJournal(LineFileDefinition file) : _file(std::move(file)) {}

protected:
    void Start() override;
    void LateUpdate() override;
    void OnDestroy() override;

private:
    LineFile _file;
    double _nextTick = 1;
    std::string _progress, _sessions, _accepted;
    EventSubscription _saving, _saved;

    void Write(nlohmann::ordered_json line);
    // The stats a pass writes: the coins, the player level and the owned-weapons text.
    nlohmann::ordered_json Stats(const char* event) const;
    static std::string WaitingReports(const char* key);
    // A line for each stored text of the reports waiting to be sent that changed since the last.
    void NoteWaitingReports();
};
