// A batch of finished plays sealed for sending. Its key names it at the backend, which stores a
// batch once per key, so a batch sent again after its answer was lost is not counted twice.
#pragma once

#include <string>
#include <vector>

#include "platform/core/json_record.h"
#include "toolkit/gm/player_progress.h"

struct ProgressBatch {
    std::string key;  // player id "_" server Unix milliseconds
    std::vector<PlayerProgress> ProgressList;

    JSON_RECORD(ProgressBatch, key, ProgressList)
};
