// The preference store: typed reads, persistence across reopen and a killed process, plain
// storage of hostile keys, the folder lock, the data folder, damaged databases kept aside and
// writes to a full disk kept in memory until there is space, and files that are not regular files
// refused by name.
#include "platform/storage/prefs.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/core/settings.h"
#include "support/child_process.h"
#include "support/engine_fixture.h"
#include "support/small_disk.h"
#include "support/temp_folder.h"

namespace {

// Points the static store at a folder held by the fixture. The open store and the "data.dir"
// setting belong to the whole process, so TearDown has to undo both or the next test would inherit
// them. The folder is a member, and members are destroyed after TearDown has run, so the store is
// closed while its folder object still exists.
class PrefsTest : public ::testing::Test {
protected:
    TempFolder folder;
    // Nothing is opened here. Tests that write straight away rely on the first call opening the
    // store in this folder, and tests that start a child rely on the parent not holding the store
    // yet.
    void SetUp() override { Settings::Set("data.dir", folder.Path()); }
    void TearDown() override {
        Prefs::Close();
        Settings::Reset();
    }
    // Makes the reads that follow go through a fresh open of the database, so a value that had
    // never left the open store would be missed.
    void Reopen() {
        Prefs::Close();
        Prefs::Open(folder.Path());
    }
};

// Gives the child that writes and the parent that checks the same names: Key(0) is "k0" and
// Key(36) is "k36".
std::string Key(int i) {
    std::string key = "k";
    return key.append(std::to_string(i));
}

uint32_t Bits(float f) { return std::bit_cast<uint32_t>(f); }

// Asks SQLite directly, without going through Prefs, so the count shows what is in the file and
// not what the store believes. The connection is read-only and cannot create a missing database.
// Callers close the store first.
int64_t RawRowCount(const std::string& database) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* stmt = nullptr;
    // Stays -1 when the open, the prepare or the step fails, so a failure cannot pass for an empty
    // table, whose count is 0.
    int64_t count = -1;
    if (sqlite3_prepare_v2(db, "SELECT count(*) FROM prefs", -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW)
        count = sqlite3_column_int64(stmt, 0);
    // The statement goes before the connection: sqlite3_close refuses to close while a statement
    // is still alive. Both calls accept null, so the failure paths need no branch.
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return count;
}

TEST_F(PrefsTest, EachValueReadsBackOnlyAsItsOwnType) {
    Prefs::SetInt("i", 7);
    Prefs::SetFloat("f", 2.5f);
    Prefs::SetString("s", "text");

    // Each row lists what the three typed reads give for one key. A stored key departs from the
    // fallback in one column only, and "missing" in none.
    struct Case {
        const char* key;
        int32_t asInt;
        float asFloat;
        std::string asString;
    };
    // Wrong-type reads give the fallbacks -1, -1.5f and "none".
    const Case cases[] = {
        {"i", 7, -1.5f, "none"},
        {"f", -1, 2.5f, "none"},
        {"s", -1, -1.5f, "text"},
        {"missing", -1, -1.5f, "none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(Prefs::GetInt(c.key, -1), c.asInt);
        EXPECT_EQ(Prefs::GetFloat(c.key, -1.5f), c.asFloat);
        EXPECT_EQ(Prefs::GetString(c.key, "none"), c.asString);
    }
}

TEST_F(PrefsTest, WritingAnotherTypeUnderAKeyReplacesTheValue) {
    Prefs::SetInt("k", 1);
    // A key is one slot whatever the type: after this write the integer read must give its
    // fallback -1, not the old 1.
    Prefs::SetString("k", "now text");
    EXPECT_EQ(Prefs::GetInt("k", -1), -1);
    EXPECT_EQ(Prefs::GetString("k"), "now text");
}

TEST_F(PrefsTest, EdgeValuesSurviveAReopenBitForBit) {
    // A quiet NaN whose low bits are not zero. A store that turned it into text or into a standard
    // NaN would lose the 0x12345 part.
    const float nanWithPayload = std::bit_cast<float>(0x7fc12345u);
    // The length 3 is needed: built from the literal alone, the string would end at the zero byte
    // and hold just "a".
    const std::string withZero("a\0b", 3);
    // 1 << 20 is 1,048,576 characters, far more than fits in one database page.
    const std::string longText(1 << 20, 'x');
    const std::string nonAscii = "h\xc3\xa9llo \xe2\x9c\x93 \xe6\x97\xa5\xe6\x9c\xac";

    Prefs::SetInt("min", INT_MIN);
    Prefs::SetInt("max", INT_MAX);
    Prefs::SetFloat("nan", nanWithPayload);
    Prefs::SetFloat("negzero", -0.0f);
    Prefs::SetFloat("inf", -std::numeric_limits<float>::infinity());
    Prefs::SetFloat("tiny", std::numeric_limits<float>::denorm_min());
    Prefs::SetString("empty", "");
    Prefs::SetString("zero", withZero);
    Prefs::SetString("long", longText);
    // The same bytes serve as key and value, so both columns have to carry UTF-8 unchanged.
    Prefs::SetString(nonAscii, nonAscii);
    Reopen();

    EXPECT_EQ(Prefs::GetInt("min"), INT_MIN);
    EXPECT_EQ(Prefs::GetInt("max"), INT_MAX);
    EXPECT_EQ(Bits(Prefs::GetFloat("nan")), 0x7fc12345u);
    // A plain comparison would accept 0.0f here and hide a lost sign.
    EXPECT_EQ(Bits(Prefs::GetFloat("negzero")), Bits(-0.0f));
    EXPECT_EQ(Prefs::GetFloat("inf"), -std::numeric_limits<float>::infinity());
    EXPECT_EQ(Prefs::GetFloat("tiny"), std::numeric_limits<float>::denorm_min());
    // An empty string is a stored value, not a missing one: the key exists and the read gives ""
    // instead of "fallback".
    EXPECT_TRUE(Prefs::HasKey("empty"));
    EXPECT_EQ(Prefs::GetString("empty", "fallback"), "");
    EXPECT_EQ(Prefs::GetString("zero"), withZero);
    EXPECT_EQ(Prefs::GetString("long"), longText);
    EXPECT_EQ(Prefs::GetString(nonAscii), nonAscii);
}

TEST_F(PrefsTest, HasKeyDeleteKeyAndDeleteAll) {
    Prefs::SetInt("a", 1);
    Prefs::SetInt("b", 2);
    EXPECT_TRUE(Prefs::HasKey("a"));
    Prefs::DeleteKey("a");
    EXPECT_FALSE(Prefs::HasKey("a"));
    EXPECT_EQ(Prefs::GetInt("a", -1), -1);
    EXPECT_TRUE(Prefs::HasKey("b"));
    // Deleting an absent key has to pass quietly; an exception here would fail the test.
    Prefs::DeleteKey("never there");
    Prefs::DeleteAll();
    // Without the reopen, a DeleteAll that cleared the open store but not the database would go
    // unnoticed.
    Reopen();
    EXPECT_FALSE(Prefs::HasKey("b"));
}

TEST_F(PrefsTest, KeysThatLookLikeSqlAreStoredAsPlainKeys) {
    // Quotes that would end a literal, the LIKE wildcards, a parameter name, and a key with a zero
    // byte inside that must not be cut to "k".
    const std::string keys[] = {
        "x'); DROP TABLE prefs;--", "\"; DELETE FROM prefs; --", "' OR '1'='1", "%", "_", "?1",
        std::string("k\0ey", 4),
    };
    Prefs::SetInt("bystander", 99);
    // Keys get the values 1 to 7 by position, and the second loop counts the same way, so two keys
    // that fell together would show as a wrong number.
    int value = 0;
    for (const std::string& key : keys) Prefs::SetInt(key, ++value);
    Prefs::DeleteKey("%");  // a LIKE pattern would match every key

    value = 0;
    for (const std::string& key : keys) {
        SCOPED_TRACE(key);
        ++value;
        // "%" is fourth and still uses up the number 4, so "_" after it is expected to hold 5.
        if (key == "%") {
            EXPECT_FALSE(Prefs::HasKey(key));
        } else {
            EXPECT_EQ(Prefs::GetInt(key, -1), value);
        }
    }
    EXPECT_EQ(Prefs::GetInt("bystander"), 99);
    Prefs::Close();
    // Seven listed keys plus "bystander" minus the deleted "%" gives 7, the size of the array
    // again. Adding another write or delete to this test breaks that balance.
    EXPECT_EQ(RawRowCount(Prefs::DatabasePath(folder.Path())), static_cast<int64_t>(std::size(keys)));
}

TEST_F(PrefsTest, ValuesWrittenBeforeAnExitWithoutCloseAreKept) {
    // The parent has not opened the store at this point: an SQLite connection must not be carried
    // across a fork.
    pid_t child = RunChild([&] {
        Prefs::Open(folder.Path());
        for (int i = 0; i < 100; ++i) Prefs::SetInt(Key(i), i);
        Prefs::SetString("last", "written");
        return 0;  // _exit: no close, no checkpoint
    });
    // The child has to be gone before the parent opens the folder, because the folder lock refuses
    // a second process. The assert stops the test here, as the reads mean nothing if the child
    // failed.
    ASSERT_EQ(WaitExit(child), 0);

    Prefs::Open(folder.Path());
    for (int i = 0; i < 100; ++i) EXPECT_EQ(Prefs::GetInt(Key(i), -1), i);
    EXPECT_EQ(Prefs::GetString("last"), "written");
}

TEST_F(PrefsTest, AProcessKilledInAStreamOfWritesLeavesEveryValueItWrote) {
    constexpr int kKeys = 37;
    int acks[2];
    ASSERT_EQ(::pipe(acks), 0);
    // Each key j only ever holds values i with i % kKeys == j; after each write the child reports i.
    pid_t child = RunChild([&] {
        ::close(acks[0]);
        Prefs::Open(folder.Path());
        for (int32_t i = 0;; ++i) {
            Prefs::SetInt(Key(i % kKeys), i);
            Prefs::SetInt("counter", i);
            // The number is sent only after both SetInt calls have returned, so whatever the
            // parent reads names writes that were already finished.
            if (::write(acks[1], &i, sizeof i) != sizeof i) return 1;
        }
    });
    ::close(acks[1]);
    // The last reported value per key: once 0 to 40 have been read, entry 3 holds 40 and entry 4
    // still holds 4.
    std::map<int, int32_t> lastAcked;
    // Stays -1 if the child reports nothing, and keeps the last number read if the pipe ends
    // early; either way the check for 3000 below fails.
    int32_t i = -1;
    while (i < 3000 && ::read(acks[0], &i, sizeof i) == sizeof i) lastAcked[i % kKeys] = i;
    ::kill(child, SIGKILL);
    // The signal comes back as a negative number. Any other result means the child ended by itself
    // and was not killed in the middle of its writes.
    ASSERT_EQ(WaitExit(child), -SIGKILL);
    ::close(acks[0]);
    ASSERT_GE(i, 3000);

    Prefs::Open(folder.Path());
    // At least i, not exactly i: the child goes on writing between the parent's last read and the
    // kill.
    EXPECT_GE(Prefs::GetInt("counter", -1), i);
    for (auto [key, acked] : lastAcked) {
        int32_t stored = Prefs::GetInt(Key(key), -1);
        // A missing key fails here too: it reads as -1, and -1 % 37 is -1, which matches no key
        // from 0 to 36.
        EXPECT_EQ(stored % kKeys, key) << "key k" << key << " holds a value never written to it";
        // A later value of the same key is fine; for an acknowledged 40 the store may hold 40, 77,
        // 114 and so on, but not 3.
        EXPECT_GE(stored, acked) << "key k" << key << " lost a committed write";
    }
}

TEST_F(PrefsTest, ATransactionThatThrowsLeavesNoneOfItsWritesAndANestedOneJoinsIt) {
    // Written before the transaction, so the rollback has an earlier value to return to.
    Prefs::SetInt("a", 1);
    EXPECT_THROW(Prefs::Transaction([] {
                     Prefs::SetInt("a", 2);
                     // The inner transaction ends normally, yet "b" must vanish with the outer
                     // one. Had the inner one committed by itself, "b" would still be there after
                     // the throw.
                     Prefs::Transaction([] { Prefs::SetString("b", "inner"); });
                     throw std::runtime_error("stop");
                 }),
                 std::runtime_error);
    EXPECT_EQ(Prefs::GetInt("a"), 1);
    EXPECT_FALSE(Prefs::HasKey("b"));

    Prefs::Transaction([] {
        Prefs::SetInt("a", 3);
        // A delete that finds nothing must not undo the transaction around it: "a" still has to
        // become 3.
        Prefs::DeleteKey("missing");
    });
    Reopen();
    EXPECT_EQ(Prefs::GetInt("a"), 3);
}

// A disk that fills up: no write throws, reads see what was written, one error line says so for
// the whole run of failures, a transaction's writes stay together, and once space is freed the
// next flush writes them all and the database keeps them.
TEST(PrefsFullDisk, WritesAreKeptInMemoryLoggedOnceAndWrittenWhenSpaceIsFreed) {
    SmallDisk disk(512 * 1024);
    // Where the small disk cannot be mounted, the test is skipped with the reason instead of
    // failing.
    if (!disk.Mounted()) GTEST_SKIP() << disk.Failure();
    // Starts before the first open, so the single error line counted below is the only one from
    // the whole run.
    LogCapture log;
    const std::string folder = disk / "data";
    Prefs::Open(folder);
    // These two reach the database while there is room. They give the later move and delete
    // something stored to act on once the disk is full.
    Prefs::SetInt("kept", 1);
    Prefs::SetString("gone", "soon");
    disk.Fill();

    Prefs::SetInt("coins", 250);
    Prefs::SetString("text", std::string(20000, 't'));  // more than a page
    // This transaction commits while the earlier writes are still waiting, so its two values have
    // to join them in memory.
    Prefs::Transaction([] {
        Prefs::SetInt("a", 1);
        Prefs::SetFloat("b", 0.5f);
    });
    Prefs::DeleteKey("gone");
    // The value was stored before the disk filled and its new key is made after, so the move has
    // to combine what is in the database with what waits in memory.
    const std::string aside = Prefs::MoveAside("kept", "aside");
    EXPECT_EQ(Prefs::GetInt(aside), 1);
    EXPECT_EQ(Prefs::GetInt("coins"), 250);
    EXPECT_EQ(Prefs::GetString("text").size(), 20000u);
    EXPECT_EQ(Prefs::GetFloat("b"), 0.5f);
    EXPECT_FALSE(Prefs::HasKey("gone"));
    // The failure is reported by the return value, not by an exception, and the waiting writes
    // must survive the attempt.
    EXPECT_FALSE(Prefs::Flush()) << "the disk is still full";
    // One more failed attempt, made so that the count below shows it adds no second error line.
    Prefs::Save();
    ASSERT_EQ(log.Count(LogType::Error), 1u);
    EXPECT_TRUE(log.Contains(LogType::Error, "database or disk is full"));
    EXPECT_TRUE(log.Contains(LogType::Error, "kept in memory"));

    disk.Free();
    EXPECT_TRUE(Prefs::Flush());
    Prefs::SetInt("after", 2);  // straight to the database again
    Prefs::Close();
    // Neither the flush that succeeds nor the close may log another error.
    EXPECT_EQ(log.Count(LogType::Error), 1u);
    EXPECT_EQ(RawRowCount(Prefs::DatabasePath(folder)), 6)
        << "coins, text, a, b, after and kept's aside copy";
    // After a close and a new open, the values that had waited in memory can come only from the
    // database, and the two removed keys must stay removed.
    Prefs::Open(folder);
    EXPECT_EQ(Prefs::GetInt("coins"), 250);
    EXPECT_EQ(Prefs::GetString("text").size(), 20000u);
    EXPECT_EQ(Prefs::GetInt("a"), 1);
    EXPECT_EQ(Prefs::GetFloat("b"), 0.5f);
    EXPECT_EQ(Prefs::GetInt("after"), 2);
    EXPECT_FALSE(Prefs::HasKey("gone"));
    EXPECT_FALSE(Prefs::HasKey("kept"));
    EXPECT_EQ(Prefs::GetInt(aside), 1);
    Prefs::Close();
}

TEST_F(PrefsTest, AProcessKilledInAStreamOfTransactionsLeavesEachOneWholeOrNotAtAll) {
    int acks[2];
    ASSERT_EQ(::pipe(acks), 0);
    // Each transaction moves one unit from "from" to "to": the sum is 1000 unless one is split.
    pid_t child = RunChild([&] {
        ::close(acks[0]);
        Prefs::Open(folder.Path());
        Prefs::SetInt("from", 1000);
        for (int32_t i = 1;; ++i) {
            Prefs::Transaction([i] {
                // Transaction 1234 writes 766 and 234, the next one 765 and 235. If only the first
                // half of the next one were kept, the sum would be 765 + 234 = 999.
                Prefs::SetInt("from", 1000 - i % 1000);
                Prefs::SetInt("to", i % 1000);
            });
            if (::write(acks[1], &i, sizeof i) != sizeof i) return 1;
        }
    });
    ::close(acks[1]);
    int32_t i = 0;
    // The body is empty because read itself puts the number in i. After 1500 transactions the
    // values have wrapped once, and the kill lands wherever the child happens to be.
    while (i < 1500 && ::read(acks[0], &i, sizeof i) == sizeof i) {
    }
    ::kill(child, SIGKILL);
    // The child must be gone before the parent opens the folder it had locked.
    ASSERT_EQ(WaitExit(child), -SIGKILL);
    ::close(acks[0]);

    Prefs::Open(folder.Path());
    EXPECT_EQ(Prefs::GetInt("from") + Prefs::GetInt("to"), 1000);
}

TEST_F(PrefsTest, ASecondProcessOnTheFolderGetsAnErrorNamingTheFolder) {
    // One pipe tells the parent that the child holds the store, the other tells the child to
    // leave. The order is fixed by the two bytes, with no sleeping.
    int opened[2], release[2];
    ASSERT_EQ(::pipe(opened), 0);
    ASSERT_EQ(::pipe(release), 0);
    pid_t holder = RunChild([&] {
        Prefs::Open(folder.Path());
        Prefs::SetInt("owner", 1);
        char c = 1;
        if (::write(opened[1], &c, 1) != 1) return 1;
        // Blocks with the store open until the parent has made its attempt.
        return ::read(release[0], &c, 1) == 1 ? 0 : 1;
    });
    char c = 0;
    ASSERT_EQ(::read(opened[0], &c, 1), 1);

    try {
        Prefs::Open(folder.Path());
        ADD_FAILURE() << "the second open succeeded";
    } catch (const PrefsError& e) {
        EXPECT_NE(std::string(e.what()).find(folder.Path()), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("in use by another process"), std::string::npos) << e.what();
    }
    // The refused open must leave nothing half open, since the same process opens the folder again
    // below.
    EXPECT_FALSE(Prefs::IsOpen());

    ASSERT_EQ(::write(release[1], &c, 1), 1);
    // The holder never calls Close, so the open after this line also shows that the lock ends with
    // its process.
    ASSERT_EQ(WaitExit(holder), 0);
    Prefs::Open(folder.Path());
    EXPECT_EQ(Prefs::GetInt("owner"), 1);
    for (int fd : {opened[0], opened[1], release[0], release[1]}) ::close(fd);
}

// A FIFO in the database's place read as an empty database and then failed as "disk I/O error".
TEST_F(PrefsTest, ADatabaseJournalOrLockThatIsNotARegularFileIsAnErrorNamingIt) {
    const std::string database = Prefs::DatabasePath(folder.Path());
    // The kind is the exact wording expected after the quoted path, so the message has to name the
    // right file and say what stands in its place.
    struct Case {
        std::string file;
        bool fifo;  // else a folder
        const char* kind;
    };
    const Case cases[] = {
        {database, true, "it is a FIFO, not a regular file"},
        {database, false, "it is a folder, not a regular file"},
        {database + "-wal", true, "it is a FIFO, not a regular file"},
        {folder / "prefs.lock", true, "it is a FIFO, not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::filesystem::remove(c.file);  // the lock file an earlier open left
        if (c.fifo)
            ASSERT_EQ(::mkfifo(c.file.c_str(), 0600), 0);
        else
            std::filesystem::create_directory(c.file);
        try {
            Prefs::Open(folder.Path());
            ADD_FAILURE() << "the store opened";
        } catch (const PrefsError& e) {
            EXPECT_NE(std::string(e.what()).find("\"" + c.file + "\": " + c.kind), std::string::npos)
                << e.what();
        }
        EXPECT_FALSE(Prefs::IsOpen());
        // Frees the path for the next case: the first two use the same one, once for a FIFO and
        // once for a folder.
        std::filesystem::remove(c.file);
    }
}

TEST_F(PrefsTest, TheDataFolderSettingIsCreatedWhenMissingOnFirstUse) {
    std::string nested = folder / "a/b/c";
    Settings::Set("data.dir", nested);
    // Changing the setting opens nothing; the write below does, and has to create all three
    // missing levels on the way.
    EXPECT_FALSE(Prefs::IsOpen());
    Prefs::SetInt("k", 5);
    EXPECT_TRUE(std::filesystem::exists(Prefs::DatabasePath(nested)));
    EXPECT_EQ(Prefs::DataFolder(), nested);
}

// A missing file gives an empty string, as a stream that failed to open yields no characters. The
// damage test relies on this for databases that have no journal.
std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void OverwriteFile(const std::string& path, size_t offset, const std::string& bytes) {
    // Opening for both reading and writing keeps the rest of the file; writing alone would empty
    // it. The file has to exist already.
    std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
    file.seekp(static_cast<std::streamoff>(offset));
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The files kept aside in the folder, by name.
std::vector<std::string> KeptAside(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename().string().find("-damaged-") != std::string::npos)
            names.push_back(entry.path().filename().string());
    // A directory is listed in no fixed order. Sorted, "x.sqlite" comes before "x.sqlite-wal", so
    // index 0 is the database and index 1 its journal.
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(PrefsTest, ADamagedDatabaseIsKeptAsideWithItsJournalAndTheStoreStartsOnDefaults) {
    const std::string database = Prefs::DatabasePath(folder.Path());
    // A store of many pages, folded into the database file; `journal` leaves the last writes
    // in the journal only, as a killed process does.
    auto writeStore = [&](bool journal) {
        pid_t child = RunChild([&] {
            Prefs::Open(folder.Path());
            // 300 values of 100 bytes are 30,000 bytes, more than seven pages of 4096, so the page
            // damaged further down really exists.
            for (int i = 0; i < 300; ++i) Prefs::SetString(Key(i), std::string(100, 'v'));
            if (journal) {
                Prefs::Save();
                Prefs::SetInt("inJournalOnly", 1);
                return 0;  // _exit: the journal stays
            }
            // When its last connection closes, SQLite folds the journal into the database and
            // removes it, so this branch leaves all the data in one file.
            Prefs::Close();
            return 0;
        });
        ASSERT_EQ(WaitExit(child), 0);
    };
    struct Case {
        const char* name;
        std::function<void()> damage;
        bool keptWithJournal;
    };
    const Case cases[] = {
        {"garbage in place of the database",
         [&] { std::ofstream(database, std::ios::binary) << std::string(4096, 'Z'); }, false},
        {"a damaged header",
         [&] {
             // The text is 16 bytes long, exactly the length of the signature that begins an
             // SQLite file.
             writeStore(false);
             OverwriteFile(database, 0, "not SQLite here!");
         },
         false},
        {"a damaged page inside",
         [&] {
             writeStore(false);
             // Offset 12,288 is the start of the fourth page. The header stays intact, so the file
             // still looks like a database and the damage has to be found in its contents.
             OverwriteFile(database, 4096 * 3, std::string(4096, '\x5a'));
         },
         false},
        {"a truncated database",
         [&] {
             writeStore(false);
             // Leaves the first page alone, so the header describes more pages than the file now
             // has.
             std::filesystem::resize_file(database, 4096);
         },
         false},
        {"an empty database beside its journal",
         [&] {
             writeStore(true);
             // The journal still holds data, so zero bytes here mean a loss and not a new store.
             std::filesystem::resize_file(database, 0);
         },
         true},
    };
    int starts = 0, recoveries = 0, linesLogged = 0, filesKept = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears out what the previous case kept aside, which would otherwise be counted again.
        // The store is closed at the end of each round, so nothing in the folder is in use.
        std::filesystem::remove_all(folder.Path());
        std::filesystem::create_directory(folder.Path());
        c.damage();
        // Both files are read before Open, which moves them; the bytes are compared with the kept
        // copies afterwards.
        const std::string damagedBytes = FileBytes(database);
        const std::string journalBytes = FileBytes(database + "-wal");
        LogCapture log;

        ASSERT_NO_THROW(Prefs::Open(folder.Path()));
        ++starts;
        EXPECT_FALSE(Prefs::HasKey(Key(1)));
        // Only the last case ever wrote this key. Finding it would mean the old journal had been
        // played into the new database.
        EXPECT_FALSE(Prefs::HasKey("inJournalOnly"));
        Prefs::SetInt("after", 7);
        ASSERT_EQ(log.Count(LogType::Error), 1u);
        ++recoveries;
        linesLogged += static_cast<int>(log.Entries().size());
        const std::string line = log.Entries().front().text;
        const std::vector<std::string> kept = KeptAside(folder.Path());
        filesKept += static_cast<int>(kept.size());
        ASSERT_EQ(kept.size(), c.keptWithJournal ? 2u : 1u);
        const std::string aside = (std::filesystem::path(folder.Path()) / kept[0]).string();
        EXPECT_TRUE(kept[0].starts_with("prefs-damaged-") && kept[0].ends_with(".sqlite")) << kept[0];
        EXPECT_NE(line.find("\"" + database + "\""), std::string::npos) << line;
        EXPECT_NE(line.find("moved to \"" + aside + "\""), std::string::npos) << line;
        EXPECT_EQ(FileBytes(aside), damagedBytes);
        if (c.keptWithJournal) {
            // SQLite finds a journal by the database's name plus "-wal", so the kept pair can
            // still be opened together under its new name.
            EXPECT_EQ(kept[1], kept[0] + "-wal");
            EXPECT_NE(line.find("with its journal \"" + aside + "-wal\""), std::string::npos) << line;
            EXPECT_EQ(FileBytes(aside + "-wal"), journalBytes);
        }

        Reopen();  // the new store is sound: no second recovery
        ++starts;
        EXPECT_EQ(Prefs::GetInt("after"), 7);
        EXPECT_EQ(log.Count(LogType::Error), 1u);
        Prefs::Close();
    }
    std::printf(
        "damaged database cases %zu: starts %d, recoveries %d, lines logged %d, files kept aside %d\n",
        std::size(cases), starts, recoveries, linesLogged, filesKept);
}

TEST_F(PrefsTest, AnEmptyDatabaseWithoutJournalIsLoggedAndUsed) {
    // Leaves a file of zero bytes with no journal beside it, so there is nothing to keep aside and
    // a warning is enough.
    std::ofstream(Prefs::DatabasePath(folder.Path())).close();
    LogCapture log;
    Prefs::SetInt("k", 1);
    EXPECT_TRUE(log.Contains(LogType::Warning, "preferences: the database \"" +
                                                   Prefs::DatabasePath(folder.Path()) +
                                                   "\" is empty (0 bytes); the store starts on defaults"));
    EXPECT_TRUE(KeptAside(folder.Path()).empty());
    Reopen();
    EXPECT_EQ(Prefs::GetInt("k"), 1);
    // One entry over both opens: by the second, the database holds "k" and is no longer empty.
    EXPECT_EQ(log.Entries().size(), 1u);
}

TEST_F(PrefsTest, MoveAsideKeepsTheValueUnderAFreeTimedKey) {
    Prefs::SetString("pending", "{broken");
    const std::string first = Prefs::MoveAside("pending", "unreadable");
    // Only the beginning is checked, because the rest of the name depends on the time.
    EXPECT_TRUE(first.starts_with("pending-unreadable-")) << first;
    EXPECT_FALSE(Prefs::HasKey("pending"));
    EXPECT_EQ(Prefs::GetString(first), "{broken");

    Prefs::SetInt("pending", 5);  // a second one within the same second gets a name of its own
    const std::string second = Prefs::MoveAside("pending", "unreadable");
    EXPECT_NE(second, first);
    // The moved value keeps its type: it was an integer and is still read as one.
    EXPECT_EQ(Prefs::GetInt(second), 5);
    EXPECT_EQ(Prefs::GetString(first), "{broken");
    // With nothing to move there is no new key, and the empty result says so.
    EXPECT_EQ(Prefs::MoveAside("missing", "unreadable"), "");
}

TEST(PrefsDataFolder, DefaultFollowsXdgDataHomeElseHome) {
    struct Case {
        const char* xdg;
        const char* expected;
    };
    // An empty variable counts as unset and a relative path is ignored, so three of the four rows
    // fall back to the folder under HOME.
    const Case cases[] = {
        {"/data/xdg", "/data/xdg/ragdoll-blast"},
        {"", "/home/player/.local/share/ragdoll-blast"},
        {"relative/ignored", "/home/player/.local/share/ragdoll-blast"},
        {nullptr, "/home/player/.local/share/ragdoll-blast"},
    };
    ::setenv("HOME", "/home/player", 1);
    EXPECT_EQ(Prefs::DataFolder(), Prefs::DefaultDataFolder());  // "data.dir" unset
    for (const Case& c : cases) {
        // The null row needs a text of its own, as a null pointer cannot be used as the trace
        // message.
        SCOPED_TRACE(c.xdg ? c.xdg : "(unset)");
        if (c.xdg) {
            ::setenv("XDG_DATA_HOME", c.xdg, 1);
        } else {
            ::unsetenv("XDG_DATA_HOME");
        }
        EXPECT_EQ(Prefs::DefaultDataFolder(), c.expected);
    }
}

TEST_F(PrefsTest, ChangeCountMovesOnlyWithWrites) {
    Prefs::SetInt("k", 1);
    int64_t afterWrite = Prefs::ChangeCount();
    (void)Prefs::GetInt("k");
    (void)Prefs::HasKey("k");
    EXPECT_EQ(Prefs::ChangeCount(), afterWrite);
    Prefs::SetInt("k", 2);
    // Compared with the earlier count and not with a fixed number, so the test does not depend on
    // where counting starts.
    EXPECT_EQ(Prefs::ChangeCount(), afterWrite + 1);
}

}  // namespace
