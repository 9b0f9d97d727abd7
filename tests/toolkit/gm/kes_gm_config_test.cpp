// The GM configuration's persisted values: what the first run writes, what a later run reads,
// and the stored date form the user's age counts from.
#include <gtest/gtest.h>

#include "platform/storage/prefs.h"
#include "support/engine_fixture.h"
#include "support/temp_folder.h"
#include "toolkit/gm/kes_gm_config.h"

// Runs the configuration against a preference store in a temporary folder, opened for each test
// and closed after it, so that a second configuration built over the same store stands for a later
// start; the date conversions are checked without a store.
class KesGmConfigTest : public EngineTest {
protected:
    TempFolder folder;
    KesGmConfigTest() { Prefs::Open(folder.Path()); }
    ~KesGmConfigTest() override { Prefs::Close(); }
};

TEST_F(KesGmConfigTest, TheFirstRunStoresTheDeviceAndLaunchDateAndALaterRunKeepsThem) {
    KesGmConfig first(7, "secret");
    EXPECT_TRUE(first.IsFirstSession());
    EXPECT_EQ(Prefs::GetInt(KesGmConfig::IsFirstTimeKey, -1), 0);
    EXPECT_EQ(Prefs::GetString(KesGmConfig::DeviceIdKey), first.DeviceId());
    EXPECT_FALSE(first.DeviceId().empty());
    EXPECT_EQ(Prefs::GetString(KesGmConfig::InitialLaunchTimeKey),
              KesGmConfig::FormatLongDate(DateTime::UtcNow()));
    EXPECT_EQ(first.UserAge(), 0);

    // Changing the stored id shows where the second object gets its own: one that generated a new
    // id would not answer "stored-device".
    Prefs::SetString(KesGmConfig::DeviceIdKey, "stored-device");
    KesGmConfig second(7, "secret");
    EXPECT_FALSE(second.IsFirstSession());
    EXPECT_EQ(second.DeviceId(), "stored-device");
    EXPECT_EQ(second.Environment(), 3);
    EXPECT_EQ(second.PlatformId(), 0);

    // Only the date is stored, so the age turns at each UTC midnight.
    const DateTime today = DateTime::UtcNow();
    const DateTime yesterday = today.AddSeconds(-86400.0);
    // The age is asked of an object already built, so the answers 1 and then 0 show that UserAge
    // reads the store on each call, not once at construction.
    Prefs::SetString(KesGmConfig::InitialLaunchTimeKey, KesGmConfig::FormatLongDate(yesterday));
    EXPECT_EQ(second.UserAge(), 1);
    Prefs::SetString(KesGmConfig::InitialLaunchTimeKey, "not a date");
    EXPECT_EQ(second.UserAge(), 0);
}

TEST(KesGmConfigDates, TheLongDateIsTheBritishFormAndReadsBackAsMidnight) {
    struct Case {
        DateTime date;
        std::string text;
    };
    const Case cases[] = {
        {DateTime(2024, 3, 5, 23, 59, 59), "05 March 2024"},
        {DateTime(1999, 12, 31), "31 December 1999"},
        {DateTime(2028, 2, 29, 12), "29 February 2028"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KesGmConfig::FormatLongDate(c.date), c.text);
        auto back = KesGmConfig::ParseDate(c.text);
        ASSERT_TRUE(back) << c.text;
        // The time of day is lost in the text: 5 March 2024 23:59:59 reads back as 5 March 2024
        // 00:00.
        EXPECT_EQ(*back, DateTime(c.date.Year(), c.date.Month(), c.date.Day())) << c.text;
    }
    // An empty text, an unknown month, a day the month lacks and a missing day must each give no
    // value.
    for (const char* bad : {"", "5 Smarch 2024", "31 February 2024", "March 2024"})
        EXPECT_FALSE(KesGmConfig::ParseDate(bad)) << bad;
}
