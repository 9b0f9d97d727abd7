// Play-time progress: times each step ("GameStart" once per install, then levels "L001"...),
// merges finished plays by step and status and sends them to "{0}/updatePlayerProgress" in
// batches of a stated size. What the backend has not accepted yet stays in the preference store
// until it does.
//
// Stored flow: finished play -> "gmPlayerProgress" -> sealed into "gmProgressBatch" with a key of
// its own -> gone once answered. Each step is one preference transaction, and a sealed batch is
// sent again as it was (same key, same plays), so the backend, which keeps one batch per key,
// counts no play twice when a process dies between its storing and the answer.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/json.h"
#include "platform/core/json_record.h"
#include "platform/core/routine.h"
#include "toolkit/gm/owned_routine.h"
#include "toolkit/gm/player_progress.h"
#include "toolkit/gm/progress_batch.h"
#include "toolkit/utils/kes_log.h"
#include "toolkit/utils/serializable_dictionary.h"

class KesGmPlayerProgress {
public:
    struct PlayerProgressCollection {
        std::vector<PlayerProgress> ProgressList;
        JSON_RECORD(PlayerProgressCollection, ProgressList)
    };
    using ProgressDictionary = SerializableDictionary<std::string, PlayerProgress>;

    static constexpr const char* PlayerProgressKey = "gmPlayerProgress";
    static constexpr const char* NonFinalizedPlayerProgressKey = "gmNonFinalizedPlayerProgress";
    static constexpr const char* ProgressGameStartKey = "gmProgressGameStart";
    static constexpr const char* ProgressLevelKey = "gmProgressLevel";
    // The batch being sent, until its answer came.
    static constexpr const char* ProgressBatchKey = "gmProgressBatch";
    // The server millisecond of the newest batch key, so keys stay unique across runs.
    static constexpr const char* LastBatchMillisecondKey = "gmLastProgressBatchMs";
    // The form field of the batch key; a backend that does not know it ignores it.
    static constexpr const char* ProgressKeyField = "progressKey";
    static constexpr const char* SendProgressKey = "gmSendProgress";
    static constexpr const char* RetrySendProgressKey = "gmRetrySendProgress";
    static constexpr float RetrySeconds = 10;
    // A request carries the finalized records that fit this many bytes of form body; the rest
    // follow, batch by batch, each taken out of the store once its own answer came. The backend
    // refuses bodies over its cap (gm-server: 1 MiB) and the client would retry them for ever.
    static constexpr const char* BatchBytesSetting = "gm.progressBatchBytes";
    static constexpr int DefaultBatchBytes = 64 * 1024;
    static int BatchBytes();

    // Persistent: running steps survive app restarts (stored when the app pauses or loses focus).
    explicit KesGmPlayerProgress(bool persistentProgressEnabled);
    ~KesGmPlayerProgress();
    KesGmPlayerProgress(const KesGmPlayerProgress&) = delete;
    KesGmPlayerProgress& operator=(const KesGmPlayerProgress&) = delete;

    // The forms without a level use the stored progress level ("gmProgressLevel", from 1).
    void StartProgress();
    void StartProgress(int level);
    void PauseProgress();
    void PauseProgress(int level);
    void ResumeProgress();
    void ResumeProgress(int level);
    // status: 1 success (the progress level then rises by one), 0 failure.
    void StopProgress(int status);
    void StopProgress(int level, int status);

    // Steps running or paused, by step name; finished ones waiting to be sent, by Key(), and the
    // batch sealed out of them that is being sent.
    const ProgressDictionary& NonFinalized() const { return _nonFinalized; }
    const ProgressDictionary& Finalized() const { return _finalized; }
    const std::optional<ProgressBatch>& Batch() const { return _batch; }
    // Finished plays the backend has not accepted yet.
    bool HasUnsent() const { return _batch || _finalized.Count() > 0 || !_waiting.empty(); }

private:
    KesLog _log;
    ProgressDictionary _nonFinalized;
    ProgressDictionary _finalized;
    std::optional<ProgressBatch> _batch;   // sealed out of _finalized, sent until answered
    std::vector<PlayerProgress> _waiting;  // finished while a send was running
    PlayerProgressCollection _collection;
    bool _trackProgress = false;
    bool _persistent = false;
    bool _sendOnInitializedRegistered = false;
    // Delayed actions hold this weakly; the send and its retry stop with the tracker.
    std::shared_ptr<KesGmPlayerProgress*> _self;
    OwnedRoutine _send;
    OwnedRoutine _retry;

    // The action runs on the tracker, unless it is gone by then.
    std::function<void()> Weakly(void (KesGmPlayerProgress::*action)());

    std::optional<std::string> LevelStepName(int level) const;
    void StartStep(const std::string& name);
    PlayerProgress* FindStep(const std::string& name);
    void PauseStep(const std::string& name);
    void ResumeStep(const std::string& name);
    void StopStep(const std::string& name, int status);

    void SendRecord(const PlayerProgress& record);
    void Merge(ProgressDictionary& into, const PlayerProgress& record) const;
    void TakeTrackProgress();
    void SendFinalized();
    void SendOnInitialized();
    Routine SendRoutine();
    std::vector<PlayerProgress> NextBatch(const std::string& key) const;
    // Moves the next records into a batch with a new key, in one commit with the store.
    void SealBatch();
    // A batch sealed under another player id gets a key of the current one.
    void KeepBatchKeyOwn();
    std::string NewBatchKey(int64_t& millisecond) const;
    bool ShouldRetry(const std::optional<JsonDict>& result) const;

    void OnPauseStateChanged(bool paused);
    void OnFocusStateChanged(bool focused);
    void PauseAll();
    void ResumeAll();

    void SaveProgress();
    void SaveBatch();
    void SaveNonFinalized();
    void DeleteStoredProgress();
    // An unreadable stored text is logged and kept aside, not overwritten by the next save.
    std::optional<ProgressDictionary> LoadDictionary(const char* key) const;
};
