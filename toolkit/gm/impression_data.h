// Ad impressions as the session reporter keeps and sends them: one record per network and
// format, with the JSON keys the backend reads ("n", "f", "c", "r").
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/json_record.h"

struct ImpressionData {
    std::string n;  // ad network
    std::string f;  // ad unit format
    int32_t c = 0;  // impressions merged into this record
    float r = 0;    // summed revenue

    ImpressionData() = default;
    ImpressionData(std::string adNetwork, std::string adUnitFormat, int32_t watchCount, float adRevenue)
        : n(std::move(adNetwork)), f(std::move(adUnitFormat)), c(watchCount), r(adRevenue) {}

    const std::string& AdNetwork() const { return n; }
    const std::string& AdUnitFormat() const { return f; }
    int32_t WatchCount() const { return c; }
    float AdRevenue() const { return r; }

    // The collection key: network "_" format.
    std::string CollectionKey() const { return n + "_" + f; }

    bool operator==(const ImpressionData&) const = default;
    JSON_RECORD(ImpressionData, n, f, c, r)
};

struct ImpressionDataContainer {
    std::vector<ImpressionData> impressionDataList;

    JSON_RECORD(ImpressionDataContainer, impressionDataList)
};
