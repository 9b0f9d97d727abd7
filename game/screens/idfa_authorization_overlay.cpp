/*
 * Each opening is counted, listens for the authorization status and starts the glow; every way of
 * closing ends in Close, which undoes the listening and the glow. "Allow" only sends the request,
 * and the status event closes the overlay later, while "Later" closes it directly and then runs
 * the waiting callback. Both buttons report the decision first, through a callback that may run
 * much later. The parameters of the opening feed the request and the report, and count as false
 * when they are missing.
 */
#include "game/screens/idfa_authorization_overlay.h"

#include <fmt/format.h>

#include "game/screens/idfa_authorization_overlay_params.h"
#include "platform/storage/prefs.h"
#include "toolkit/analytics/kes_analytics_controller.h"
#include "toolkit/gm/kes_gm.h"
#include "toolkit/gm/kes_gm_idfa_controller.h"

namespace {
const char* BoolText(bool value) { return value ? "True" : "False"; }
}  // namespace

void IDFAAuthorizationOverlay::SetSceneReferences(const SceneReferences& references) {
    _headerText = references.headerText;
    _descriptionText = references.descriptionText;
    _glowImage = references.glowImage;
}

// An installation that has not stored a count yet reads 0.
int32_t IDFAAuthorizationOverlay::TotalShowCount() { return Prefs::GetInt(TotalShowCountKey, 0); }

void IDFAAuthorizationOverlay::SetTotalShowCount(int32_t count) { Prefs::SetInt(TotalShowCountKey, count); }

void IDFAAuthorizationOverlay::Awake() {
    _headerString = std::make_unique<RemoteString>(HeaderKey, HeaderDefault);
    _descriptionString = std::make_unique<RemoteString>(DescriptionKey, DescriptionDefault);
    // Remembered before any pulse changes the image, because StartGlow and StopGlow build their
    // colours from it.
    if (Image* glow = _glowImage.Get()) _initialGlowColor = glow->GetColor();
}

void IDFAAuthorizationOverlay::OnDestroy() {
    // The event outlives this view, so a view destroyed while open must not stay subscribed.
    KesGmIDFAController::AuthorizationStatusChanged.Unsubscribe(
        this, &IDFAAuthorizationOverlay::OnAuthorizationStatusChanged);
    _glowTween.Kill();
    OverlayView::OnDestroy();
}

void IDFAAuthorizationOverlay::Open(std::shared_ptr<OverlayParams> params) {
    _params = std::dynamic_pointer_cast<IDFAAuthorizationOverlayParams>(params);
    // Raised before the overlay is shown, so a decision made in the first opening is reported with
    // count 1.
    SetTotalShowCount(TotalShowCount() + 1);
    // Opened again without a close in between, it must still listen once.
    KesGmIDFAController::AuthorizationStatusChanged.Unsubscribe(
        this, &IDFAAuthorizationOverlay::OnAuthorizationStatusChanged);
    KesGmIDFAController::AuthorizationStatusChanged.Subscribe(
        this, &IDFAAuthorizationOverlay::OnAuthorizationStatusChanged);
    // The original pointer goes to the base class, so parameters of another class still open the
    // overlay; only _params is null then.
    OverlayView::Open(std::move(params));
    // The texts are fetched at each opening rather than once in Awake. The strings are created in
    // Awake, so the view must have woken before it is opened.
    if (Text* header = _headerText.Get()) header->SetText(_headerString->Get());
    if (Text* description = _descriptionText.Get()) description->SetText(_descriptionString->Get());
    StartGlow();
}

void IDFAAuthorizationOverlay::Close() {
    KesGmIDFAController::AuthorizationStatusChanged.Unsubscribe(
        this, &IDFAAuthorizationOverlay::OnAuthorizationStatusChanged);
    // Before the close: without animation it finishes at once, and a waiting request may open
    // this overlay again before the close returns.
    StopGlow();
    OverlayView::Close();
}

void IDFAAuthorizationOverlay::AllowClicked() {
    // The pulse ends at the press, although the overlay stays up while the request is pending.
    StopGlow();
    ReportDecision("Allow");
    // Opened with parameters of another class, the request goes with the defaults.
    const bool openedAtStart = _params && _params->OpenedAtStart;
    const bool isInitial = _params && _params->IsInitial;
    KesGmIDFAController::RequestAuthorization(openedAtStart, isInitial);
}

void IDFAAuthorizationOverlay::LaterClicked() {
    ReportDecision("Later");
    // The overlay is told to close before the callback runs, so whatever the callback opens next
    // comes after this request.
    CloseOverlay();
    KesGmIDFAController::ExecuteCallback();
}

// The new status is not looked at: a refusal closes the overlay just as a consent does.
void IDFAAuthorizationOverlay::OnAuthorizationStatusChanged(IDFAAuthorizationStatus) { CloseOverlay(); }

void IDFAAuthorizationOverlay::StartGlow() {
    Image* glow = _glowImage.Get();
    if (!glow) return;
    // A second opening without a close would otherwise leave two endless tweens working on the
    // same image.
    _glowTween.Kill();
    const Color c = _initialGlowColor;
    // Only the alpha moves, down to 0 and back. Each way takes GlowSeconds, so a full pulse lasts
    // 1.2 seconds, repeated until the tween is killed.
    _glowTween = glow->DOColor({c.r, c.g, c.b, 0}, GlowSeconds).SetLoops(-1, LoopType::Yoyo);
}

void IDFAAuthorizationOverlay::StopGlow() {
    _glowTween.Kill();
    _glowTween = {};
    const Color c = _initialGlowColor;
    // The pulse can be cut at any alpha, so the image is set back to the remembered colour at full
    // opacity.
    if (Image* glow = _glowImage.Get()) glow->SetColor({c.r, c.g, c.b, 1});
}

void IDFAAuthorizationOverlay::ReportDecision(const std::string& result) const {
    // Both flags are read now, because the next opening may replace _params before the report goes
    // out.
    const bool atStart = _params && _params->OpenedAtStart;
    const bool isInitial = _params && _params->IsInitial;
    // Runs when the GM client is ready, maybe after this view is gone: it holds copies only.
    KesGm::DoAfterInitialized([log = Log, result, atStart, isInitial] {
        const KesGmConfig* config = KesGm::Config();
        const int32_t abTestId = config ? config->AbTestId() : 0;
        const int32_t abTestGroup = config ? config->AbTestGroup() : 0;
        // Unlike the flags, the count is read when the report runs, so openings made while the
        // client was getting ready are included.
        const int32_t count = TotalShowCount();
        log.Debug(
            fmt::format("Facebook - ATTCustomOverlay event Reported!\nAbTestId: {0}\nAbTestGroup: {1}\n"
                        "Result: {2}\nAtStart: {3}\nIsInitial: {4}\nShowCount: {5}",
                        abTestId, abTestGroup, result, BoolText(atStart), BoolText(isInitial), count));
        KesAnalyticsController::Report("ATTCustomOverlay", std::nullopt,
                                       AnalyticsParameters{{"AbTestId", abTestId},
                                                           {"AbTestGroup", abTestGroup},
                                                           {"Result", result},
                                                           {"AtStart", std::string(BoolText(atStart))},
                                                           {"IsInitial", std::string(BoolText(isInitial))},
                                                           {"Count", count}});
    });
}
