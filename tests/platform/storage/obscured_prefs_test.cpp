// The obscured store: typed round trips, nothing readable on disk, and every kind of tampering
// reading as missing with a log line and the DataTampered event; the in-memory holders.
#include "platform/storage/obscured_prefs.h"

#include <gtest/gtest.h>
#include <sodium.h>
#include <sqlite3.h>

#include <bit>
#include <climits>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <sstream>

#include "platform/core/settings.h"
#include "platform/storage/prefs.h"
#include "support/engine_fixture.h"
#include "support/temp_folder.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Checks the obscured store by writing through it, changing the database behind its back and
// reading again, then checks the in-memory holders by themselves. The store depends on three
// settings, the data folder, the device id and the salt, which `SetUp` fixes and several tests
// change midway. Tampering is observed in two ways, by the keys collected from the event and by
// the captured log. Members are public because the table of tampering cases calls the helpers from
// lambdas outside the class.
class ObscuredPrefsTest : public ::testing::Test {
public:
    TempFolder folder;
    LogCapture log;
    // Keys in the order in which they were reported, with repeats kept, so tests can check both
    // order and number.
    std::vector<std::string> tampered;
    EventSubscription subscription = 0;

    void SetUp() override {
        Settings::Set("data.dir", folder.Path());
        Settings::Set("app.deviceId", "device-1234");
        Settings::Set(ObscuredPrefs::SaltSetting, "test-salt");
        subscription = ObscuredPrefs::DataTampered.Subscribe(
            [this](const std::string& key) { tampered.push_back(key); });
    }
    void TearDown() override {
        // The handler holds `this`, and the event outlives the test object, so it must be removed
        // before the object goes away. The database is closed before the settings that locate it
        // are reset.
        ObscuredPrefs::DataTampered.Unsubscribe(subscription);
        Prefs::Close();
        Settings::Reset();
    }

    // Runs one statement on the database through a connection of its own, as an outside editor would.
    void RawSql(const std::string& sql, const std::function<void(sqlite3_stmt*)>& bind) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(Prefs::DatabasePath(folder.Path()).c_str(), &db), SQLITE_OK);
        sqlite3_stmt* stmt = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        bind(stmt);
        // An UPDATE that matches no row also ends with SQLITE_DONE, so this does not show that an
        // entry was changed. Callers write the key first and check the effect by reading.
        EXPECT_EQ(sqlite3_step(stmt), SQLITE_DONE) << sqlite3_errmsg(db);
        sqlite3_finalize(stmt);
        sqlite3_close(db);
    }
    // Stores the text exactly as given, without sealing it. The row is found by the stored form of
    // the key, as the plain name is not in the table.
    void RawSetValue(const std::string& key, const std::string& text) {
        std::string name = ObscuredPrefs::StoredName(key);
        RawSql("UPDATE prefs SET value = ?1 WHERE key = ?2", [&](sqlite3_stmt* s) {
            // SQLITE_TRANSIENT makes SQLite take its own copy of the text, so the binding doesn't
            // depend on how long the string lives.
            sqlite3_bind_text(s, 1, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(s, 2, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
        });
    }
    std::string RawValue(const std::string& key) { return Prefs::GetString(ObscuredPrefs::StoredName(key)); }

    // Decodes the stored record, lets the edit change its bytes, and writes it back.
    void EditRecord(const std::string& key, const std::function<void(Bytes&)>& edit) {
        std::string text = RawValue(key);
        // Base64 text is longer than the bytes it encodes, so a buffer of the text's length is
        // enough. `size` receives the real length, and the record is cut to it before the edit.
        Bytes record(text.size());
        size_t size = 0;
        ASSERT_EQ(sodium_base642bin(record.data(), record.size(), text.data(), text.size(), nullptr, &size,
                                    nullptr, sodium_base64_VARIANT_ORIGINAL),
                  0);
        record.resize(size);
        edit(record);
        // The encoded length includes a terminating zero. For a 10-byte record that is 16
        // characters plus 1, and the resize to `strlen` below drops the last one so that it isn't
        // stored as part of the value.
        std::string edited(sodium_base64_ENCODED_LEN(record.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
        sodium_bin2base64(edited.data(), edited.size(), record.data(), record.size(),
                          sodium_base64_VARIANT_ORIGINAL);
        edited.resize(std::strlen(edited.c_str()));
        RawSetValue(key, edited);
    }

    // For an entry stored as an int: the fallback of -1 must come back, the key must count as
    // absent, and the event and log must name this key. The number of reports is not fixed here;
    // tests that care about it check it themselves.
    void ExpectReadsAsTampered(const std::string& key) {
        SCOPED_TRACE(key);
        EXPECT_EQ(ObscuredPrefs::GetInt(key, -1), -1);
        EXPECT_FALSE(ObscuredPrefs::HasKey(key));
        EXPECT_FALSE(tampered.empty());
        for (const std::string& k : tampered) EXPECT_EQ(k, key);
        EXPECT_TRUE(log.Contains(LogType::Warning, "\"" + key + "\" failed authentication"));
    }
};

// Floats are compared by their bits, since a NaN is not equal even to itself and -0.0 is equal to
// 0.0.
uint32_t Bits(float f) { return std::bit_cast<uint32_t>(f); }

TEST_F(ObscuredPrefsTest, EachTypeRoundTripsEdgeValuesAcrossAReopen) {
    // A NaN with the sign bit set and a payload of its own, so replacing it with an ordinary NaN
    // would be noticed.
    const float nanWithPayload = std::bit_cast<float>(0xffa5a5a5u);
    const std::string nonAscii = "\xc3\xa9t\xc3\xa9 \xe2\x9c\x93 \xe6\x97\xa5\xe6\x9c\xac";
    const std::string longText(200000, 'q');
    ObscuredPrefs::SetInt("int.min", INT_MIN);
    ObscuredPrefs::SetInt("int.max", INT_MAX);
    ObscuredPrefs::SetLong("long.min", INT64_MIN);
    ObscuredPrefs::SetLong("long.max", INT64_MAX);
    ObscuredPrefs::SetFloat("float.nan", nanWithPayload);
    ObscuredPrefs::SetFloat("float.negzero", -0.0f);
    ObscuredPrefs::SetFloat("float.inf", std::numeric_limits<float>::infinity());
    ObscuredPrefs::SetBool("bool.true", true);
    ObscuredPrefs::SetBool("bool.false", false);
    ObscuredPrefs::SetString("string.empty", "");
    ObscuredPrefs::SetString("string.long", longText);
    ObscuredPrefs::SetString(nonAscii, nonAscii);
    // Closing makes the reads below open the database again, so the values must come from the file
    // and not from memory.
    Prefs::Close();

    EXPECT_EQ(ObscuredPrefs::GetInt("int.min"), INT_MIN);
    EXPECT_EQ(ObscuredPrefs::GetInt("int.max"), INT_MAX);
    EXPECT_EQ(ObscuredPrefs::GetLong("long.min"), INT64_MIN);
    EXPECT_EQ(ObscuredPrefs::GetLong("long.max"), INT64_MAX);
    EXPECT_EQ(Bits(ObscuredPrefs::GetFloat("float.nan")), 0xffa5a5a5u);
    EXPECT_EQ(Bits(ObscuredPrefs::GetFloat("float.negzero")), Bits(-0.0f));
    EXPECT_EQ(ObscuredPrefs::GetFloat("float.inf"), std::numeric_limits<float>::infinity());
    // The fallback is the opposite of the stored value here and in the next line; with an equal
    // one, a lost entry would pass unnoticed.
    EXPECT_TRUE(ObscuredPrefs::GetBool("bool.true", false));
    EXPECT_FALSE(ObscuredPrefs::GetBool("bool.false", true));
    // An empty string is a stored value and not a missing one: the key exists and the fallback is
    // not used.
    EXPECT_TRUE(ObscuredPrefs::HasKey("string.empty"));
    EXPECT_EQ(ObscuredPrefs::GetString("string.empty", "fallback"), "");
    EXPECT_EQ(ObscuredPrefs::GetString("string.long"), longText);
    EXPECT_EQ(ObscuredPrefs::GetString(nonAscii), nonAscii);
    EXPECT_TRUE(tampered.empty());
}

TEST_F(ObscuredPrefsTest, AReadOfAnotherTypeGivesTheFallbackWithoutATamperReport) {
    // The entry is intact, just of another type. Each getter below must return its fallback
    // without reporting tampering, and the entry must still be there afterwards.
    ObscuredPrefs::SetInt("coins", 5);
    EXPECT_EQ(ObscuredPrefs::GetLong("coins", -1), -1);
    EXPECT_EQ(ObscuredPrefs::GetFloat("coins", -1.5f), -1.5f);
    EXPECT_TRUE(ObscuredPrefs::GetBool("coins", true));
    EXPECT_EQ(ObscuredPrefs::GetString("coins", "none"), "none");
    EXPECT_EQ(ObscuredPrefs::GetInt("missing", -1), -1);
    EXPECT_TRUE(ObscuredPrefs::HasKey("coins"));
    EXPECT_TRUE(tampered.empty());
}

TEST_F(ObscuredPrefsTest, NeitherKeyNamesNorValuesAreReadableOnDisk) {
    // The same text goes under two keys, so equal stored values would reveal that the contents are
    // equal.
    ObscuredPrefs::SetString("CurrencyAmount", "plain-progress-text");
    ObscuredPrefs::SetString("OtherKey", "plain-progress-text");
    EXPECT_NE(RawValue("CurrencyAmount"), RawValue("OtherKey"));  // fresh nonce per write
    // The stored name is 64 characters long for a key of 14, so it doesn't give away the key's
    // length.
    EXPECT_EQ(ObscuredPrefs::StoredName("CurrencyAmount").size(), 64u);
    Prefs::Close();  // folds the journal into the database file

    std::ifstream file(Prefs::DatabasePath(folder.Path()), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // Finding nothing in an empty or unopened file would prove nothing, so the file must have
    // content before the searches count.
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(bytes.find("CurrencyAmount"), std::string::npos);
    EXPECT_EQ(bytes.find("plain-progress-text"), std::string::npos);
}

TEST_F(ObscuredPrefsTest, AnEditedEntryReadsAsMissingAndIsReported) {
    struct Case {
        const char* name;
        std::function<void(ObscuredPrefsTest&)> tamper;
    };
    // Changing the type byte to 64-bit makes `GetInt` meet a valid but different type, which would
    // normally give a quiet fallback. The case must be reported all the same, so the type byte has
    // to be covered by the authentication and checked before the types are compared.
    const Case cases[] = {
        {"a flipped byte of the sealed value",
         [](ObscuredPrefsTest& t) { t.EditRecord("coins", [](Bytes& r) { r[r.size() / 2] ^= 0x01; }); }},
        {"a flipped byte of the tag",
         [](ObscuredPrefsTest& t) { t.EditRecord("coins", [](Bytes& r) { r.back() ^= 0x80; }); }},
        {"the type byte changed to 64-bit",
         [](ObscuredPrefsTest& t) { t.EditRecord("coins", [](Bytes& r) { r[1] = 2; }); }},
        {"the type byte changed to an unknown type",
         [](ObscuredPrefsTest& t) { t.EditRecord("coins", [](Bytes& r) { r[1] = 0xee; }); }},
        {"a truncated record",
         [](ObscuredPrefsTest& t) { t.EditRecord("coins", [](Bytes& r) { r.resize(10); }); }},
        {"text that is not base64",
         [](ObscuredPrefsTest& t) { t.RawSetValue("coins", "%%% not base64 %%%"); }},
        {"a plain number in place of the record",
         [](ObscuredPrefsTest& t) {
             std::string name = ObscuredPrefs::StoredName("coins");
             // Changes the kind as well as the value, so the row holds a plain number where the
             // store expects sealed text. This must count as tampering and not be read as 1000000
             // coins.
             t.RawSql("UPDATE prefs SET kind = 1, value = 1000000 WHERE key = ?1", [&](sqlite3_stmt* s) {
                 sqlite3_bind_text(s, 1, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
             });
         }},
        {"another salt",
         [](ObscuredPrefsTest&) { Settings::Set(ObscuredPrefs::SaltSetting, "a different salt"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The last case changes the salt, so it is set anew for every case, which keeps the order
        // of the table free. The write that follows replaces whatever damaged entry the previous
        // case left.
        Settings::Set(ObscuredPrefs::SaltSetting, "test-salt");
        ObscuredPrefs::SetInt("coins", 250);
        // Cleared after the write and before the tampering, so that the reports checked belong to
        // this case alone.
        tampered.clear();
        log.Clear();
        c.tamper(*this);
        ExpectReadsAsTampered("coins");
    }
}

TEST_F(ObscuredPrefsTest, SwappedEntriesBothReadAsMissing) {
    ObscuredPrefs::SetInt("coins", 10);
    ObscuredPrefs::SetInt("level", 99);
    // Both values are read before either is written back. Otherwise the second read would return
    // the value just put there, and nothing would be swapped.
    std::string coins = RawValue("coins"), level = RawValue("level");
    RawSetValue("coins", level);
    RawSetValue("level", coins);

    // Both records are undamaged and were sealed with the same salt and device id. They fail
    // because a record is tied to the key it was written under, so 99 can't be moved from "level"
    // to "coins".
    EXPECT_EQ(ObscuredPrefs::GetInt("coins", -1), -1);
    EXPECT_EQ(ObscuredPrefs::GetInt("level", -1), -1);
    EXPECT_EQ(tampered, (std::vector<std::string>{"coins", "level"}));
    EXPECT_EQ(log.Count(LogType::Warning), 2u);
}

TEST_F(ObscuredPrefsTest, AnEntryThatFailsAuthenticationIsKeptAsideSoTheNextWriteLeavesIt) {
    ObscuredPrefs::SetInt("coins", 250);
    RawSetValue("coins", "edited by hand");
    // This read finds the bad entry and moves it to another name, before any new write can replace
    // it.
    EXPECT_EQ(ObscuredPrefs::GetInt("coins", -1), -1);
    ASSERT_EQ(log.Count(LogType::Warning), 1u);
    const std::string line = log.Entries().back().text;
    const std::string prefix = ObscuredPrefs::StoredName("coins") + "-unauthenticated-";
    const size_t at = line.find("kept aside as \"" + prefix);
    ASSERT_NE(at, std::string::npos) << line;
    // The search text `kept aside as "` has 15 characters, so the name starts at `at + 15` and
    // runs up to the next quote. Taking it from the log shows that the message is enough to find
    // the entry again.
    const std::string aside = line.substr(at + 15, line.find('"', at + 15) - at - 15);

    ObscuredPrefs::SetInt("coins", 5);
    EXPECT_EQ(ObscuredPrefs::GetInt("coins"), 5);
    // Read through the plain store, which returns the text as it was: keeping an entry aside does
    // not change it.
    EXPECT_EQ(Prefs::GetString(aside), "edited by hand");
    EXPECT_EQ(tampered, std::vector<std::string>{"coins"});  // reported once, then gone from the key
}

TEST_F(ObscuredPrefsTest, ATamperedKeyCanBeWrittenAgain) {
    ObscuredPrefs::SetInt("coins", 10);
    EditRecord("coins", [](Bytes& r) { r.back() ^= 1; });
    // Written without a read in between, so nobody has looked at the damaged record. A write
    // doesn't examine what it replaces, and so there is nothing to report.
    ObscuredPrefs::SetInt("coins", 11);
    EXPECT_EQ(ObscuredPrefs::GetInt("coins", -1), 11);
    EXPECT_TRUE(tampered.empty());
}

TEST_F(ObscuredPrefsTest, EntriesOfAnotherDeviceAreNotSeen) {
    ObscuredPrefs::SetInt("coins", 10);
    log.Clear();
    Settings::Set("app.deviceId", "another-device");
    // The device id takes part in where an entry is looked up. If the entry were found under the
    // other id and failed to open, it would count as tampered, but here it is simply absent and
    // comes back with the old id.
    EXPECT_FALSE(ObscuredPrefs::HasKey("coins"));
    Settings::Set("app.deviceId", "device-1234");
    EXPECT_EQ(ObscuredPrefs::GetInt("coins"), 10);
    EXPECT_TRUE(tampered.empty());
}

TEST_F(ObscuredPrefsTest, ValuesSealedUnderAnotherDeviceIdAreReportedOnceInsteadOfResettingSilently) {
    ObscuredPrefs::SetInt("coins", 50);
    Prefs::Close();
    log.Clear();

    Settings::Set("app.deviceId", "another-device");  // the id file replaced, say
    // This first read under the new id is what brings the warning. The write and the read after it
    // must add no second one, and the value 3 lives beside the old 50 without replacing it.
    EXPECT_EQ(ObscuredPrefs::GetInt("coins", 0), 0);
    ObscuredPrefs::SetInt("coins", 3);
    EXPECT_EQ(ObscuredPrefs::GetInt("coins", 0), 3);
    ASSERT_EQ(log.Count(LogType::Warning), 1u);
    EXPECT_TRUE(log.Contains(LogType::Warning, "obscured preferences: the values in " +
                                                   Prefs::DatabasePath(folder.Path()) +
                                                   " were sealed under another device id"));
    EXPECT_TRUE(tampered.empty());

    Settings::Set("app.deviceId", "device-1234");  // the values of that id stayed untouched
    EXPECT_EQ(ObscuredPrefs::GetInt("coins", 0), 50);
    // The file now also holds the 3 sealed under the other id, so going back warns once more,
    // making 2. The repeated read leaves the count there.
    EXPECT_EQ(log.Count(LogType::Warning), 2u);
    EXPECT_EQ(ObscuredPrefs::GetInt("coins", 0), 50);
    EXPECT_EQ(log.Count(LogType::Warning), 2u);
}

TEST_F(ObscuredPrefsTest, AMissingSaltSettingIsAClearError) {
    // Drops the salt along with the other settings. The data folder is set again, so that the
    // missing salt is what fails and the write stays in the temporary folder.
    Settings::Reset();
    Settings::Set("data.dir", folder.Path());
    try {
        ObscuredPrefs::SetInt("coins", 1);
        // Reached when nothing was thrown, which would mean that a value was stored with no salt
        // configured.
        ADD_FAILURE() << "stored without a salt";
    } catch (const PrefsError& e) {
        EXPECT_NE(std::string(e.what()).find("\"prefs.obscuredSalt\" is not set"), std::string::npos)
            << e.what();
    }
}

TEST_F(ObscuredPrefsTest, TheShippedSettingsFileCarriesTheSalt) {
    Settings::Reset();
    Settings::Set("data.dir", folder.Path());
    // The macro and the literal are joined into one path when compiled. The round trip below shows
    // that the store works with the settings from this file and not just with the fixture's.
    Settings::Load(GAME_CONFIG_DIR "/game.json");
    EXPECT_GE(Settings::GetString(ObscuredPrefs::SaltSetting).size(), 16u);
    ObscuredPrefs::SetInt("coins", 1);
    EXPECT_EQ(ObscuredPrefs::GetInt("coins"), 1);
}

TEST_F(ObscuredPrefsTest, DeleteKeyRemovesTheEntry) {
    ObscuredPrefs::SetLong("ticks", 1);
    ObscuredPrefs::DeleteKey("ticks");
    EXPECT_FALSE(ObscuredPrefs::HasKey("ticks"));
    // `HasKey` on the obscured store is also false for an entry that can't be opened. Asking the
    // plain store as well shows that the row itself is gone.
    EXPECT_FALSE(Prefs::HasKey(ObscuredPrefs::StoredName("ticks")));
}

// The holder type is named by the caller and the value type deduced. Bytes are compared instead of
// values, for NaN and negative zero as above.
template <typename Holder, typename T>
void ExpectRoundTrip(T value) {
    Holder held = value;
    T back = held;
    EXPECT_EQ(std::memcmp(&back, &value, sizeof(T)), 0) << value;
    Holder copy = held;
    // Overwriting the original after the copy shows that the copy has its own state and does not
    // share the first holder's.
    held = T{};
    T fromCopy = copy;
    EXPECT_EQ(std::memcmp(&fromCopy, &value, sizeof(T)), 0) << value;
}

TEST(ObscuredHolders, ConvertToAndFromThePlainValueBitForBit) {
    for (int32_t v : {INT_MIN, -1, 0, 1, INT_MAX}) ExpectRoundTrip<ObscuredInt>(v);
    for (int64_t v : {INT64_MIN, int64_t{-1}, int64_t{0}, INT64_MAX}) ExpectRoundTrip<ObscuredLong>(v);
    // Two NaNs with different payloads, negative zero, infinity, the smallest positive float and
    // 1.0. The NaNs and negative zero are the ones an ordinary comparison would misjudge.
    for (uint32_t bits : {0x7fc12345u, 0xffa5a5a5u, 0x80000000u, 0x7f800000u, 0x00000001u, 0x3f800000u})
        ExpectRoundTrip<ObscuredFloat>(std::bit_cast<float>(bits));
    for (bool v : {true, false}) ExpectRoundTrip<ObscuredBool>(v);

    // The length of 10 is needed for the string with a zero inside; without it the constructor
    // would stop at the zero and leave "nul". It checks that the holder goes by size and not by a
    // terminator.
    const std::string strings[] = {"", "a", std::string("nul\0inside", 10),
                                   "\xc3\xa9t\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac", std::string(100000, 'z')};
    for (const std::string& s : strings) {
        ObscuredString held = s;
        EXPECT_EQ(held.Value(), s);
        EXPECT_TRUE(held == s);
        ObscuredString copy = held;
        held = "changed";
        EXPECT_EQ(std::string(copy), s);
        EXPECT_EQ(copy.Size(), s.size());
    }
}

TEST(ObscuredHolders, ThePlainValueIsNotInTheHoldersBytes) {
    const int32_t value = 0x12345678;
    // Each round builds a new holder of the same value, so the check covers eight separate sets of
    // bytes and not a single one.
    for (int i = 0; i < 8; ++i) {
        ObscuredInt held = value;
        EXPECT_EQ(static_cast<int32_t>(held), value);
        // The holder's bytes are two words; neither is the plain value (a zero mask has odds 2^-32).
        uint32_t words[2];
        // If the holder changed size, the copy below would miss bytes or read past its end, so the
        // build stops here instead.
        static_assert(sizeof held == sizeof words);
        std::memcpy(words, &held, sizeof words);
        EXPECT_NE(words[1], static_cast<uint32_t>(value));
    }
}

}  // namespace
