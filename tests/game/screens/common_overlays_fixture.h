// The common screens in the navigation scene the tests share: the real consent, update-required,
// loading and no-internet views, two queue popups, the analytics controller and the common UI
// controller wired to the GM client's events, with gm-server on loopback for the cases that
// need the GM client.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "game/screens/common_overlay_views.h"
#include "game/screens/common_ui_controller.h"
#include "platform/services/service_events.h"
#include "toolkit/analytics/kes_analytics_controller.h"
#include "toolkit/gm/gm_report_fixture.h"
#include "toolkit/gm/kes_gm_idfa_controller.h"
#include "toolkit/navigation/nav.h"

class QueuePopupA : public PopupView {};
class QueuePopupB : public PopupView {};

class CommonOverlaysTest : public GmReportTest {
protected:
    NavigationScene scene;
    CommonOverlayViews views;
    std::vector<std::string> openedPopups;

    void SetUp() override {
        GmReportTest::SetUp();
        Settings::Set("store.appStoreHost", "https://apps.store.test");
        scene = NavigationScene::Build();
        views = CommonOverlayViews::Add(scene);
        scene.AddPopup<QueuePopupA>("QueuePopupA");
        scene.AddPopup<QueuePopupB>("QueuePopupB");
        scene.popups->Opened.Subscribe([this](std::string type) { openedPopups.push_back(type); });
        GameObject::Create("Analytics").AddComponent<KesAnalyticsController>();
        CommonUiController::Initialize();
        engine.Step(kFrame);
    }

    // gm-server with the A/B test 5 (two groups), a minimum client version and remote settings.
    void StartBackend(const json& remoteSettings = {{"idfaAuthenticationOnInitialize", false}},
                      double minClientVersion = 0) {
        json game = {{"gameId", kGameId},
                     {"secretKey", kSecret},
                     {"minClientVersion", minClientVersion},
                     {"gameSettings", {{"appStoreId", "1234567"}}},
                     {"remoteSettings", remoteSettings},
                     {"abTests", json::array({{{"abTestId", 5}, {"groups", 2}}})}};
        server = std::make_unique<GmServerProcess>(json{{"games", json::array({game})}}, GM_SERVER_BINARY);
        Settings::Set("gm.url", "http://127.0.0.1:" + std::to_string(server->Port()));
    }

    void RequestConsent(bool atStart, bool isInitial) {
        KesGmIDFAController::IDFACustomUiAuthorizationInitiated.Raise(atStart, isInitial);
    }
    void Settle(double seconds = 1.0) { engine.RunFor(seconds, kFrame); }
    static bool Shown(const ContentBase* view) { return view->gameObject().ActiveSelf(); }
    std::string ActiveOverlay() const {
        const ContentBase* view = scene.overlays->ActiveView.Get();
        return view ? view->ContentType : "";
    }

    // The parameters of every "ATTCustomOverlay" the engine's analytics service was sent.
    static std::vector<nlohmann::ordered_json> ConsentReports() {
        std::vector<nlohmann::ordered_json> reports;
        for (const auto& e : ServiceEvents::ReadService(EngineAnalytics::ServiceName))
            if (e["eventName"] == "ATTCustomOverlay") reports.push_back(e["parameters"]);
        return reports;
    }
};
