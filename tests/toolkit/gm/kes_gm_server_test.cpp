// The GM client against the real gm-server over loopback: one full init, from the controller's
// creation to remote settings, A/B assignment, server time and the version check.
#include <gtest/gtest.h>

#include "gm_client_fixture.h"
#include "support/gm_server_process.h"
#include "support/http_server.h"
#include "toolkit/gm/kes_gm_remote_settings.h"
#include "toolkit/gm/remote_variable.h"
#include "toolkit/utils/date_time.h"

namespace {

nlohmann::json ServerConfig(int gameId, const std::string& secret) {
    return {
        {"serverTimeOffsetMs", -3600000},  // the server's clock runs an hour behind
        {"games",
         {{{"gameId", gameId},
           {"secretKey", secret},
           {"minClientVersion", 1.5},
           {"gameSettings",
            {{"appStoreId", "com.test.game"}, {"trackProgress", true}, {"liveTuneEnabled", true}}},
           {"remoteSettings", {{"idfaAuthenticationOnInitialize", false}, {"coins", 12}}},
           {"abTests", {{{"abTestId", 4}, {"groups", 3}}}}}}},
    };
}

}  // namespace

TEST_F(GmClientTest, AFullInitAgainstGmServerGivesPlayerSettingsServerTimeAndTheVersionCheck) {
    GmServerProcess server(ServerConfig(kGameId, kSecret), GM_SERVER_BINARY);
    UseBaseUrl(server.Url(""));
    int updateRequired = 0, controllerInitialized = 0;
    KesGmControllerBase::UpdateRequired.Subscribe([&] { ++updateRequired; });
    KesGmControllerBase::Initialized.Subscribe([&] { ++controllerInitialized; });
    auto& controller = StartController();
    RemoteInt coins("coins", 0);

    ASSERT_TRUE(Pump([] { return KesGmControllerBase::IsInitialized(); }));
    EXPECT_EQ(KesGm::Status(), KesGm::InitializationStatus::Initialized);
    EXPECT_GT(KesGm::PlayerId(), 0);
    EXPECT_EQ(KesGm::Config()->AbTestId(), 4);
    EXPECT_GE(KesGm::Config()->AbTestGroup(), 1);
    EXPECT_EQ(KesGm::GameSettings().AppStoreId(), "com.test.game");
    EXPECT_TRUE(KesGm::GameSettings().TrackProgress());
    EXPECT_EQ(KesGm::GameSettings().MinClientVersion(), 1.5f);
    EXPECT_EQ(coins.Get(), 12);
    EXPECT_FALSE(controller.IdfaAuthenticationOnInitialize().Get());
    EXPECT_EQ(nlohmann::json::parse(Prefs::GetString(KesGmRemoteSettings::SettingsKey)),
              nlohmann::json({{"idfaAuthenticationOnInitialize", false}, {"coins", 12}}));
    const double skew = (DateTime::UtcNow() - KesGm::ServerTimeNow()).TotalSeconds();
    EXPECT_NEAR(skew, 3600.0, 5.0);
    EXPECT_TRUE(log.Contains(LogType::Log, "Server Time is set to "));
    // Client 1.0 is below the minimum 1.5.
    EXPECT_EQ(controllerInitialized, 1);
    EXPECT_EQ(updateRequired, 1);
    EXPECT_TRUE(log.Contains(LogType::Error, "Min Client Version requirement does NOT satisfied!"));

    // The same device keeps its player on the next run.
    const int64_t playerId = KesGm::PlayerId();
    auto again =
        HttpRequest::Post({.url = KesGm::KesGmTrackerUrl() + "/initialize",
                           .form = KesGm::CreateRequest().Add("deviceId", KesGm::Config()->DeviceId())});
    ASSERT_TRUE(PumpUntilDone(engine, *again));
    EXPECT_EQ(nlohmann::json::parse(again->Text())["playerId"], playerId);

    // Debug logging was on all along, and the secret never reached a line.
    EXPECT_TRUE(
        log.Contains(LogType::Debug, "[DEBUG] [KesGm] [InitializeRoutine]: Initialize: \nGameId: 7001"));
    for (const auto& entry : log.Entries())
        EXPECT_EQ(entry.text.find(kSecret), std::string::npos) << entry.text;
}
