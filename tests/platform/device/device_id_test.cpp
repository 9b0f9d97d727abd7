// The installation's device id: the same in every process, machine id or not; kept for an
// installation made before the id file; a one-way keyed hash for new ones; written atomically.
#include "platform/device/device_id.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/core/settings.h"
#include "platform/device/app.h"
#include "platform/storage/obscured_prefs.h"
#include "platform/storage/prefs.h"
#include "support/child_process.h"
#include "support/engine_fixture.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// Each test points `data.dir` at its own temporary folder, picks the machine id and any override
// through settings, and then asks for the device id either in this process or in a child. Children
// matter because an id cached in memory could not carry over to them, so agreement between two of
// them has to come from the folder or the settings. The captured log shows whether the id was
// obtained quietly or with a warning.
constexpr const char* kMachineId = "0123456789abcdef0123456789abcdef";
// What builds before the id file derived from kMachineId at every start.
constexpr const char* kLegacyId = "fba9a758f2374f2628535ba2645d747d";

std::string FirstLine(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

// The length check also turns away an empty string, which the character search alone would accept
// because it finds nothing wrong in it.
bool IsHexId(const std::string& id) {
    return id.size() == 32 && id.find_first_not_of("0123456789abcdef") == std::string::npos;
}

class DeviceIdTest : public ::testing::Test {
protected:
    TempFolder folder;
    LogCapture log;

    void SetUp() override {
        Settings::Reset();
        Application::Reset();
        Settings::Set("data.dir", folder.Path());
        Settings::Set(ObscuredPrefs::SaltSetting, "test-salt");
    }
    void TearDown() override {
        // TearDown runs before the fixture's members are destroyed, so the prefs are closed while
        // the temporary folder still exists.
        Prefs::Close();
        Settings::Reset();
        Application::Reset();
    }

    // Runs a fresh process on the folder; it sends back a line of text.
    std::string InChild(const std::function<std::string()>& body) {
        int out[2];
        EXPECT_EQ(::pipe(out), 0);
        pid_t child = RunChild([&] {
            const std::string line = body() + "\n";
            // A short or failed write makes the child exit with 1, which the parent reports
            // through the exit status check.
            return ::write(out[1], line.data(), line.size()) == static_cast<ssize_t>(line.size()) ? 0 : 1;
        });
        // Waiting before reading works because the answer is one short line that fits in the
        // pipe's buffer. A body returning more than the pipe holds would block in write while the
        // parent waits here.
        EXPECT_EQ(WaitExit(child), 0);
        ::close(out[1]);
        // The parent has closed its own write end by now, so the loop below ends at end of file
        // instead of blocking after the line.
        std::string text;
        std::array<char, 256> buffer{};
        ssize_t n;
        while ((n = ::read(out[0], buffer.data(), buffer.size())) > 0) text.append(buffer.data(), n);
        ::close(out[0]);
        // Removes the newline the child added. The text is empty if the child ended before
        // writing, and pop_back on an empty string is undefined.
        if (!text.empty()) text.pop_back();
        return text;
    }
};

}  // namespace

TEST_F(DeviceIdTest, OnAMachineWithoutAnIdCoinsCommittedInOneRunAreThereInTheNext) {
    Settings::Set("app.machineId", "");  // a container: neither machine-id file exists
    const std::string first = InChild([] {
        ObscuredPrefs::SetInt("CurrencyAmount", 50);
        return Application::DeviceUniqueIdentifier();
    });
    const std::string second = InChild([] {
        return Application::DeviceUniqueIdentifier() + " " +
               std::to_string(ObscuredPrefs::GetInt("CurrencyAmount", 0));
    });
    EXPECT_TRUE(IsHexId(first)) << first;
    // One comparison covers both promises: another id would change the prefix, and a lost value
    // would read as the default 0.
    EXPECT_EQ(second, first + " 50");
    EXPECT_EQ(FirstLine(DeviceIdFile::Path(folder.Path())), first);
    EXPECT_EQ(log.Count(LogType::Warning), 0u);
}

TEST_F(DeviceIdTest, AnInstallationFromBeforeTheIdFileKeepsTheIdItsValuesWereSealedUnder) {
    // As an earlier build left it: values sealed under the id derived from the machine id.
    Settings::Set("app.deviceId", kLegacyId);
    ObscuredPrefs::SetInt("CurrencyAmount", 50);
    Prefs::Close();
    // With the override cleared, the children have to find the id from the machine id and the
    // folder alone.
    Settings::Set("app.deviceId", "");
    Settings::Set("app.machineId", kMachineId);

    EXPECT_EQ(InChild([] { return Application::DeviceUniqueIdentifier(); }), kLegacyId);
    EXPECT_EQ(InChild([] { return std::to_string(ObscuredPrefs::GetInt("CurrencyAmount", 0)); }), "50");
    EXPECT_EQ(FirstLine(DeviceIdFile::Path(folder.Path())), kLegacyId);
    EXPECT_EQ(DeviceIdFile::LegacyId(kMachineId), kLegacyId);
    EXPECT_EQ(log.Count(LogType::Warning), 0u);
}

TEST_F(DeviceIdTest, ANewInstallationGetsAKeyedOneWayHashOfTheMachineId) {
    Settings::Set("app.machineId", kMachineId);
    const std::string id = Application::DeviceUniqueIdentifier();
    EXPECT_TRUE(IsHexId(id)) << id;
    EXPECT_EQ(id, DeviceIdFile::NewId(kMachineId, Application::Identifier()));
    EXPECT_NE(id, kLegacyId);
    EXPECT_NE(DeviceIdFile::NewId(kMachineId, "another.app"), id);  // keyed by the application
    // The two machine ids differ only in their last digit, f against e.
    EXPECT_NE(DeviceIdFile::NewId("0123456789abcdef0123456789abcdee", Application::Identifier()), id);
    // Without a machine id every installation draws its own.
    const std::string drawn = DeviceIdFile::NewId("", Application::Identifier());
    EXPECT_TRUE(IsHexId(drawn)) << drawn;
    // Equal arguments give different results here, so without a machine id the value is drawn and
    // not derived.
    EXPECT_NE(DeviceIdFile::NewId("", Application::Identifier()), drawn);
}

TEST_F(DeviceIdTest, TheIdFileIsWrittenWholeAndAnUnreadableOneIsReplacedWithAWarning) {
    Settings::Set("app.machineId", "");
    const std::string id = DeviceIdFile::Load(folder.Path(), "", "app");
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder.Path())) names.push_back(entry.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{DeviceIdFile::FileName});  // no temp file left
    EXPECT_EQ(DeviceIdFile::Load(folder.Path(), "", "app"), id);

    // The temporary stream is destroyed at the end of this statement, so the bad content is on
    // file before Load reads it.
    std::ofstream(DeviceIdFile::Path(folder.Path())) << "\x01\x02 not an id\n";
    const std::string replaced = DeviceIdFile::Load(folder.Path(), "", "app");
    EXPECT_TRUE(IsHexId(replaced));
    EXPECT_EQ(FirstLine(DeviceIdFile::Path(folder.Path())), replaced);
    EXPECT_TRUE(log.Contains(LogType::Warning, "does not hold an id; a new one replaces it"));
}

TEST_F(DeviceIdTest, TheSettingStillNamesTheIdAndNoFileIsWritten) {
    // The setting is returned as it stands, even though this text is not 32 hex digits.
    Settings::Set("app.deviceId", "device-under-test");
    EXPECT_EQ(Application::DeviceUniqueIdentifier(), "device-under-test");
    EXPECT_FALSE(fs::exists(DeviceIdFile::Path(folder.Path())));
}
