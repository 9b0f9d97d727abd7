// The session reporter's records as JSON (keys, order, the empty stored forms) and the rounding
// of its reports.
#include <gtest/gtest.h>

#include "platform/core/json_serializer.h"
#include "toolkit/gm/ad_format.h"
#include "toolkit/gm/impression_data.h"
#include "toolkit/gm/kes_gm_session_reporting.h"
#include "toolkit/gm/sent_session_data.h"

// Impressions are stored as text inside an entry, so the inner JSON is serialized first and then
// escaped as a string in the outer one.
TEST(SessionRecords, ImpressionsAndEntriesUseTheOneLetterKeysInOrderAndReadBack) {
    // The float must be written as 0.1, not with the extra digits it would show as a double.
    ImpressionDataContainer impressions{{ImpressionData("net", "banner", 2, 0.1f)}};
    const std::string impressionsText = ToJson(impressions);
    EXPECT_EQ(impressionsText, R"({"impressionDataList":[{"n":"net","f":"banner","c":2,"r":0.1}]})");

    SentSessionDataContainer entries{{SentSessionData("42_1700000000", 31, impressionsText)}};
    const std::string entriesText = ToJson(entries);
    // dump() on the text adds the quotes and escapes that the nested string needs.
    EXPECT_EQ(entriesText, R"({"impressionDataList":[{"k":"42_1700000000","d":31,"i":)" +
                               nlohmann::json(impressionsText).dump() + "}]}");

    // Reading back takes two steps: the outer entries, then the text held by the first of them.
    auto back = FromJson<SentSessionDataContainer>(entriesText);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->SentImpressionDataList(), entries.SentImpressionDataList());
    auto inner = FromJson<ImpressionDataContainer>(back->SentImpressionDataList()[0].ImpressionData());
    ASSERT_TRUE(inner);
    EXPECT_EQ(inner->impressionDataList, impressions.impressionDataList);
}

// A missing list is not an error and gives an empty container, but one field of the wrong type
// makes the whole read return nothing.
TEST(SessionRecords, TheStoredEmptyFormReadsAsNoRecordsAndBadTextAsNothing) {
    auto empty = FromJson<SentSessionDataContainer>("{}");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->SentImpressionDataList().empty());
    EXPECT_FALSE(FromJson<ImpressionDataContainer>(R"({"impressionDataList":[{"c":"two"}]})"));
}

TEST(SessionRecords, AdFormatNamesAreTheNamesInCode) {
    EXPECT_EQ(AdFormatName(AdFormat::None), "None");
    EXPECT_EQ(AdFormatName(AdFormat::RewardedVideo), "RewardedVideo");
    EXPECT_EQ(AdFormatName(AdFormat::Native), "Native");
}

TEST(SessionRounding, HalvesGoToTheEvenSecond) {
    struct Case {
        double seconds;
        int32_t rounded;
    };
    // 0.5 and 2.5 go down while 1.5 and 29.5 go up, each to the even neighbour. 2.625 is past the
    // half, so it rounds up as usual.
    for (Case c : {Case{0.4, 0}, Case{0.5, 0}, Case{1.5, 2}, Case{2.5, 2}, Case{2.625, 3}, Case{29.5, 30}})
        EXPECT_EQ(KesGmSessionReporting::RoundSeconds(c.seconds), c.rounded) << c.seconds;
}
