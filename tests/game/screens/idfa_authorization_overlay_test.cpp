// The tracking-consent overlay: its show counter across runs, the decision report that waits for
// the GM client, "Allow" leaving it open until the status changes, the remote texts and their
// broken markup, the glow, and requests while another overlay shows.
#include "game/screens/idfa_authorization_overlay.h"

#include <gtest/gtest.h>

#include "common_overlays_fixture.h"
#include "game/screens/idfa_authorization_overlay_params.h"
#include "platform/device/att.h"

using json = nlohmann::json;

// Two openings are each dismissed with "Later" while no GM client runs, so both reports are held
// back and go out once the client has started.
TEST_F(CommonOverlaysTest, EveryOpeningCountsAcrossRunsAndAReportCarriesTheCountWhenItIsSent) {
    RequestConsent(false, true);
    Settle();
    EXPECT_EQ(IDFAAuthorizationOverlay::TotalShowCount(), 1);
    views.laterButton->OnClick.Raise();
    Settle();
    EXPECT_FALSE(Shown(views.consent));
    // The next run reads the counter back from the store's file.
    Prefs::Close();
    RequestConsent(false, false);
    Settle();
    EXPECT_EQ(IDFAAuthorizationOverlay::TotalShowCount(), 2);
    views.laterButton->OnClick.Raise();
    Settle();
    // Both decisions wait for the GM client and then carry the counter as it is by then.
    EXPECT_TRUE(ConsentReports().empty());
    // The two openings left the counter at 2. Writing 6 here tells the two possible readings
    // apart: a report that had stored the count at the decision would carry 1 or 2, one that reads
    // it when sent carries 6.
    Prefs::SetInt(IDFAAuthorizationOverlay::TotalShowCountKey, 6);

    StartBackend();
    StartGm();
    const std::vector<nlohmann::ordered_json> reports = ConsentReports();
    ASSERT_EQ(reports.size(), 2u);
    // The dump is compared as text, so the order of the parameters counts as well as their values;
    // ordered_json keeps them as they were written. The flags are the strings "True" and "False",
    // while the ids and the count are numbers.
    EXPECT_EQ(
        reports[0].dump(),
        R"({"AbTestId":5,"AbTestGroup":1,"Result":"Later","AtStart":"False","IsInitial":"True","Count":6})");
    EXPECT_EQ(reports[1]["IsInitial"], "False");
    EXPECT_EQ(reports[1]["Count"], 6);
    EXPECT_TRUE(log.Contains(LogType::Debug,
                             "Facebook - ATTCustomOverlay event Reported!\nAbTestId: 5\n"
                             "AbTestGroup: 1\nResult: Later\nAtStart: False\nIsInitial: True\n"
                             "ShowCount: 6"));
    // The game analytics id keeps the first four parameters.
    bool designed = false;
    // Other events may be in the same record, some perhaps without an eventId; the empty default
    // lets the search pass over those instead of throwing.
    for (const auto& e : ServiceEvents::ReadService(GameAnalyticsSdk::ServiceName))
        designed |=
            e.value("eventId", "") == "ATTCustomOverlay:AbTestId_5:AbTestGroup_1:Result_Later:AtStart_False";
    EXPECT_TRUE(designed);
}

TEST_F(CommonOverlaysTest, TheStartUpConsentFlowShowsTheOverlayAndAllowWaitsForTheSystemsAnswer) {
    // The platform and the backend's two consent flags have to be in place before StartGm, since
    // the start itself is what brings up the overlay here.
    Settings::Set("app.platform", "ios");
    StartBackend({{"idfaAuthenticationOnInitialize", true}, {"idfaAuthorizationWithCustomUi", true}});
    std::vector<std::tuple<bool, bool, int>> dialogs;
    KesGmIDFAController::IDFANativeUiAuthorizationInitiated.Subscribe(
        [&](bool atStart, bool isInitial, int count) { dialogs.emplace_back(atStart, isInitial, count); });
    StartGm();
    // The settings come from a separate server process, so the test pumps until the overlay is
    // active instead of counting on a fixed number of frames.
    ASSERT_TRUE(Pump([&] { return ActiveOverlay() == CommonContentTypes::IDFAAuthorizationOverlay; }));
    Settle();
    ASSERT_TRUE(views.consent->ConsentParams());
    EXPECT_TRUE(views.consent->ConsentParams()->OpenedAtStart);
    EXPECT_TRUE(views.consent->IsGlowing());

    views.allowButton->OnClick.Raise();
    // Three seconds give an overlay that wrongly closes on the press, even with an animation, time
    // to disappear before the check.
    Settle(3);
    // "Allow" asks the system and stops the glow, but the overlay stays.
    EXPECT_TRUE(Shown(views.consent));
    EXPECT_FALSE(views.consent->IsGlowing());
    EXPECT_EQ(views.consentGlow->GetColor().a, 1.0f);
    ASSERT_TRUE(TrackingAuthorization::IsDialogShown());
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_TRUE(std::get<0>(dialogs[0]));

    // The answer, not the press, closes the overlay. The GM client is already running, so the
    // decision is reported without a wait, with a count of 1 for the single opening.
    ASSERT_TRUE(TrackingAuthorization::Answer(TrackingAnswer::Allow));
    Settle();
    EXPECT_FALSE(Shown(views.consent));
    EXPECT_EQ(ActiveOverlay(), "");
    ASSERT_EQ(ConsentReports().size(), 1u);
    EXPECT_EQ(ConsentReports()[0]["Result"], "Allow");
    EXPECT_EQ(ConsentReports()[0]["AtStart"], "True");
    EXPECT_EQ(ConsentReports()[0]["Count"], 1);
}

// Plain OverlayParams carry no consent values, so ConsentParams() is empty and the "Allow" handler
// has to manage without them: it asks with both flags false. The request is raised within the
// press, as no frame runs before the check.
TEST_F(CommonOverlaysTest, OpenedWithParametersOfAnotherClassAllowRequestsWithTheDefaults) {
    Settings::Set("app.platform", "ios");
    std::vector<std::pair<bool, bool>> dialogs;
    KesGmIDFAController::IDFANativeUiAuthorizationInitiated.Subscribe(
        [&](bool atStart, bool isInitial, int) { dialogs.emplace_back(atStart, isInitial); });
    scene.overlays->Open(std::make_shared<OverlayParams>(CommonContentTypes::IDFAAuthorizationOverlay));
    Settle();
    EXPECT_FALSE(views.consent->ConsentParams());
    views.allowButton->OnClick.Raise();
    EXPECT_EQ(dialogs, (std::vector<std::pair<bool, bool>>{{false, false}}));
    EXPECT_TRUE(Shown(views.consent));
}

TEST_F(CommonOverlaysTest, ARequestWhileAnotherOverlayShowsOpensOnceWhenItClosesAndLaterRequestsStillShow) {
    scene.overlays->Open(CommonContentTypes::NoInternetOverlay);
    Settle();
    // The two requests differ in both flags, so the checks on the parameters below can tell which
    // one was kept. The counter stays at 0 meanwhile because it counts openings, not requests, and
    // the two requests together make one opening.
    RequestConsent(true, false);
    RequestConsent(false, true);  // the last request's values win
    Settle();
    EXPECT_FALSE(Shown(views.consent));
    EXPECT_EQ(IDFAAuthorizationOverlay::TotalShowCount(), 0);

    scene.overlays->Close();
    Settle();
    EXPECT_EQ(ActiveOverlay(), CommonContentTypes::IDFAAuthorizationOverlay);
    EXPECT_EQ(IDFAAuthorizationOverlay::TotalShowCount(), 1);
    ASSERT_TRUE(views.consent->ConsentParams());
    EXPECT_FALSE(views.consent->ConsentParams()->OpenedAtStart);
    EXPECT_TRUE(views.consent->ConsentParams()->IsInitial);

    // Closing it does not bring it back.
    views.laterButton->OnClick.Raise();
    // A request still held after its opening would show the overlay again in these two seconds and
    // raise the counter to 2.
    Settle(2);
    EXPECT_EQ(ActiveOverlay(), "");
    EXPECT_EQ(IDFAAuthorizationOverlay::TotalShowCount(), 1);

    // A later request is shown again.
    RequestConsent(false, false);
    Settle();
    EXPECT_EQ(ActiveOverlay(), CommonContentTypes::IDFAAuthorizationOverlay);
    EXPECT_EQ(IDFAAuthorizationOverlay::TotalShowCount(), 2);
}

TEST_F(CommonOverlaysTest, TheGlowPulsesWhileOpenAndIsWholeAgainOnceClosed) {
    RequestConsent(false, true);
    // Over two pulses the alpha falls to nothing and comes back to whole.
    float lowest = 1, highestAfterLowest = 0;
    // Steps of a quarter frame sample the alpha finely enough to catch it near both ends of a
    // pulse.
    for (double t = 0; t < 2.5 * IDFAAuthorizationOverlay::GlowSeconds; t += kFrame / 4) {
        engine.Step(kFrame / 4);
        const float alpha = views.consentGlow->GetColor().a;
        // A new low also resets the high, so highestAfterLowest covers just what follows the
        // lowest point. Alphas of 1, 0.5, 0.05, 0.6, 0.95 end as 0.05 and 0.95; a glow that faded
        // out and stayed there would leave both at 0.05 and fail.
        if (alpha < lowest) {
            lowest = alpha;
            highestAfterLowest = alpha;
        }
        highestAfterLowest = std::max(highestAfterLowest, alpha);
    }
    EXPECT_LT(lowest, 0.1f);
    EXPECT_GT(highestAfterLowest, 0.9f);
    EXPECT_TRUE(views.consent->IsGlowing());
    views.laterButton->OnClick.Raise();
    // Checked with no frame after the press: closing has to stop the pulse and put the alpha back
    // to 1 at once, whatever point the pulse had reached, with the colour itself unchanged.
    EXPECT_EQ(views.consentGlow->GetColor(), (Color{0.55f, 0.95f, 0.7f, 1}));
    EXPECT_FALSE(views.consent->IsGlowing());
}

TEST_F(CommonOverlaysTest, TheTextsComeFromTheRemoteSettingsAndBrokenMarkupShowsAsText) {
    // Before any remote settings: the defaults, the header's markup styled.
    RequestConsent(false, true);
    Settle();
    EXPECT_EQ(views.consentHeader->GetText(), IDFAAuthorizationOverlay::HeaderDefault);
    ASSERT_FALSE(views.consentHeader->Runs().empty());
    EXPECT_EQ(views.consentHeader->Runs()[0].text, "Allow now");
    EXPECT_TRUE(views.consentHeader->Runs()[0].style.bold);
    EXPECT_EQ(views.consentDescription->GetText(), IDFAAuthorizationOverlay::DescriptionDefault);
    views.laterButton->OnClick.Raise();
    Settle();

    // Broken in two ways: "#zz" is not a hexadecimal colour and the closing tag lacks its ">". The
    // plain text has to equal the whole string, so even the well-formed "<b>" at the front stays
    // visible.
    const std::string broken = "<b>Allow <color=#zz>now</b";
    StartBackend({{"idfaAuthenticationOnInitialize", false},
                  {"idfaAuthorizationHeader", broken},
                  {"idfaAuthorizationDesc", "Tailored <ads> for you"}});
    StartGm();
    Settle();
    // The overlay is opened a second time because the first opening came before the remote
    // settings and showed the defaults.
    RequestConsent(false, false);
    Settle();
    EXPECT_EQ(views.consentHeader->GetText(), broken);
    EXPECT_EQ(views.consentHeader->PlainText(), broken);
    EXPECT_EQ(views.consentDescription->PlainText(), "Tailored <ads> for you");
}

TEST_F(CommonOverlaysTest, ARequestWaitingBehindAnUnanimatedConsentOverlayReopensItGlowing) {
    scene.overlays->Open(std::make_shared<IDFAAuthorizationOverlayParams>(
        false, true, CommonContentTypes::IDFAAuthorizationOverlay, false, true, false));
    // The consent overlay is itself the one showing, so this request has to wait for it to close
    // just as it would behind any other overlay.
    RequestConsent(false, false);
    // Closing and reopening both happen inside this press. The old opening has to stop its glow
    // before the new one starts, or the stop would land last and leave the reopened overlay
    // without a glow. The count of 2 is the direct opening plus the waiting request.
    views.laterButton->OnClick.Raise();  // closes at once; the waiting request opens it again
    EXPECT_EQ(ActiveOverlay(), CommonContentTypes::IDFAAuthorizationOverlay);
    EXPECT_TRUE(Shown(views.consent));
    EXPECT_TRUE(views.consent->IsGlowing());
    EXPECT_EQ(IDFAAuthorizationOverlay::TotalShowCount(), 2);
}
