// Session-data entries: a stretch of session time and its impressions under a unique key, kept
// until the backend accepts them. JSON keys as the backend reads them ("k", "d", "i").
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/json_record.h"

struct SentSessionData {
    std::string k;  // player id "_" server Unix seconds
    int32_t d = 0;  // session seconds
    std::string i;  // JSON text of an ImpressionDataContainer

    SentSessionData() = default;
    SentSessionData(std::string key, int32_t duration, std::string impressionData)
        : k(std::move(key)), d(duration), i(std::move(impressionData)) {}

    const std::string& Key() const { return k; }
    int32_t Duration() const { return d; }
    const std::string& ImpressionData() const { return i; }

    bool operator==(const SentSessionData&) const = default;
    JSON_RECORD(SentSessionData, k, d, i)
};

struct SentSessionDataContainer {
    std::vector<SentSessionData> impressionDataList;

    std::vector<SentSessionData>& SentImpressionDataList() { return impressionDataList; }
    const std::vector<SentSessionData>& SentImpressionDataList() const { return impressionDataList; }

    JSON_RECORD(SentSessionDataContainer, impressionDataList)
};
