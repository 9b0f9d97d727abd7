/*
 * Builds a scene for trying the common overlays by hand, from a menu worked by buttons and keys.
 * BuildOverlaysPlayground sets up the camera, stats and controllers, then the navigation, and last
 * an object whose Start opens the menu panel and whose Update polls the keys. Buttons and keys
 * call the same static functions, which reach the overlays through Nav or by raising GM events, so
 * they need no playground object. The menu is laid out in units of a 540 by 960 screen and scaled
 * as it is built.
 */
#include "app/scenes/overlays_playground.h"

#include <algorithm>
#include <string>

#include "data/player_data.h"
#include "data/stats/player_stats.h"
#include "game/screens/ui_sprites.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/settings.h"
#include "platform/device/app.h"
#include "platform/device/input.h"
#include "platform/render/camera.h"
#include "platform/render/debug_panel.h"
#include "platform/render/effects.h"
#include "toolkit/analytics/kes_analytics_controller.h"
#include "toolkit/gm/kes_gm_controller.h"
#include "toolkit/gm/kes_gm_idfa_controller.h"
#include "toolkit/navigation/common_content_types.h"
#include "toolkit/navigation/nav.h"

namespace {

class MenuPanel : public PanelView {};

// Pixels per layout unit: the smaller of the two ratios, so the 540 by 960 layout fits on both
// axes. A 1080 by 1920 screen gives 2; a 1920 by 1080 one gives min(3.56, 1.125) = 1.125.
float Unit() {
    const Vector2 screen = Canvas::ScreenSize();
    return std::min(screen.x / 540.0f, screen.y / 960.0f);
}

// Takes centre and size in layout units and scales both here, so callers must pass them unscaled
// or the factor would count twice.
RectTransform& Box(const char* name, Transform& parent, Vector2 centre, Vector2 size) {
    GameObject& go = GameObject::CreateWith<RectTransform>(name, &parent);
    auto& rect = static_cast<RectTransform&>(go.transform());
    rect.SetSizeDelta(size * Unit());
    rect.SetAnchoredPosition(centre * Unit());
    return rect;
}

Text& Label(const char* name, Transform& parent, Vector2 centre, Vector2 size, const std::string& text,
            float fontSize) {
    Text& label = Box(name, parent, centre, size).gameObject().AddComponent<Text>();
    label.SetText(text);
    label.SetFontSize(fontSize * Unit());
    label.SetAlignment(TextAnchor::MiddleCenter);
    // Text takes no pointer hits, so a click on a button's caption reaches the button's image
    // beneath it.
    label.SetRaycastTarget(false);
    return label;
}

Button& MenuButton(const char* name, Transform& parent, float y, const std::string& text, void (*action)()) {
    RectTransform& rect = Box(name, parent, {0, y}, {400, 80});
    Image& image = rect.gameObject().AddComponent<Image>();
    UiSprites::Apply(image, UiSprites::Button, {0.14f, 0.2f, 0.34f, 0.92f});
    Button& button = rect.gameObject().AddComponent<Button>();
    button.SetTargetGraphic(&image);
    button.OnClick.Subscribe(action);
    Label("Label", rect, {0, 0}, {400, 80}, text, 28);
    return button;
}

// The builder holds a reference to the playground and fills in its button pointers, which stay
// null until it runs, so the playground must still exist then; the static in
// BuildOverlaysPlayground does.
void AddMenu(OverlaysPlayground& playground) {
    playground.navigation.AddPanel<MenuPanel>(
        CommonContentTypes::MainMenuPanel, [&playground](GameObject& root, MenuPanel&) {
            const Vector2 screen = Canvas::ScreenSize();
            // Moves the root to the middle of the screen, so the y values below count from there:
            // 340 is above it, -300 below.
            root.transform().SetLocalPosition({screen.x * 0.5f, screen.y * 0.5f, 0});
            Transform& t = root.transform();
            Label("Title", t, {0, 340}, {500, 80}, "<b>Common overlays</b>", 44);
            playground.consentButton = &MenuButton("Consent", t, 180, "Tracking consent  (C)",
                                                   &OverlaysPlaygroundControls::RequestConsent);
            playground.updateButton = &MenuButton("Update", t, 80, "Update required  (U)",
                                                  &OverlaysPlaygroundControls::RequireUpdate);
            playground.offlineButton = &MenuButton("Offline", t, -20, "Go offline  (N, back: R)",
                                                   &OverlaysPlaygroundControls::GoOffline);
            playground.loadingButton = &MenuButton("Loading", t, -120, "Loading overlay  (L)",
                                                   &OverlaysPlaygroundControls::ToggleLoading);
            Label("Hint", t, {0, -300}, {500, 90}, "F1: debug panel     X: close the overlay", 22);
        });
}

}  // namespace

void OverlaysPlaygroundControls::RequestConsent() {
    // As the GM client asks when the consent flow reaches the custom screen.
    KesGmIDFAController::IDFACustomUiAuthorizationInitiated.Raise(false, true);
}

void OverlaysPlaygroundControls::RequireUpdate() { KesGmControllerBase::UpdateRequired.Raise(); }

// Reachability changes first and in every case; the overlay opens only if there is a manager and
// no other overlay is active.
void OverlaysPlaygroundControls::GoOffline() {
    Application::SetInternetReachability(NetworkReachability::NotReachable);
    if (OverlayManager* overlays = Nav::Overlay(); overlays && !overlays->ActiveView)
        overlays->Open(CommonContentTypes::NoInternetOverlay);
}

void OverlaysPlaygroundControls::GoOnline() { Application::ClearInternetReachability(); }

// Closes the overlay if it is the loading one, opens it if none is active, and leaves any other
// active overlay alone.
void OverlaysPlaygroundControls::ToggleLoading() {
    OverlayManager* overlays = Nav::Overlay();
    if (!overlays) return;
    if (overlays->CompareActiveContentType(CommonContentTypes::LoadingOverlay))
        overlays->Close();
    else if (!overlays->ActiveView)
        overlays->Open(std::make_shared<LoadingOverlayParams>());
}

void OverlaysPlaygroundControls::CloseOverlay() {
    if (OverlayManager* overlays = Nav::Overlay()) overlays->Close();
}

void OverlaysPlaygroundControls::Start() {
    // The menu panel opens before any overlay that the settings ask for.
    if (PanelManager* panels = Nav::Panel()) panels->Open(CommonContentTypes::MainMenuPanel);
    if (Settings::GetBool("overlays.debugPanel", false)) DebugPanel::SetVisible(true);
    // Opens at most one overlay; an empty value opens none, and an unknown name is reported as
    // malformed.
    const std::string open = Settings::GetString("overlays.open");
    if (open == "consent")
        RequestConsent();
    else if (open == "update")
        RequireUpdate();
    else if (open == "noInternet")
        GoOffline();
    else if (open == "loading")
        ToggleLoading();
    else if (!open.empty())
        Settings::ThrowMalformed("overlays.open", "consent, update, noInternet or loading");
}

// Separate tests, not a chain: keys pressed in the same frame all act, in this order. With N and R
// together the reachability override ends up cleared, since GoOnline runs second.
void OverlaysPlaygroundControls::Update() {
    if (Input::GetKeyDown(KeyCode::C)) RequestConsent();
    if (Input::GetKeyDown(KeyCode::U)) RequireUpdate();
    if (Input::GetKeyDown(KeyCode::N)) GoOffline();
    if (Input::GetKeyDown(KeyCode::R)) GoOnline();
    if (Input::GetKeyDown(KeyCode::L)) ToggleLoading();
    if (Input::GetKeyDown(KeyCode::X)) CloseOverlay();
}

OverlaysPlayground& BuildOverlaysPlayground() {
    static OverlaysPlayground playground;
    // The static object is reused, so a second call clears the pointers of the earlier build, and
    // references returned before then show the new scene.
    playground = OverlaysPlayground{};

    auto sky = std::make_shared<Material>();
    sky->name = "Sky";
    sky->SetColor("_TopColor", {0.16f, 0.3f, 0.62f, 1});
    sky->SetColor("_BottomColor", {0.55f, 0.72f, 0.95f, 1});
    RenderSettings::SetSkybox(sky);
    GameObject::Create("Main Camera").AddComponent<Camera>();

    // What the game's first scene will hold: the stat store loaded, the GM client, analytics.
    PlayerStats::Initialize(PlayerData::Stats());
    GameObject::Create("GM").AddComponent<KesGmController>();
    GameObject::Create("Analytics").AddComponent<KesAnalyticsController>();

    // The navigation has to exist before the menu and the overlay views are added to it.
    playground.navigation = NavigationScene::Build();
    AddMenu(playground);
    playground.views = CommonOverlayViews::Add(playground.navigation);
    // Start on this component opens the menu panel, which AddMenu must have added by then.
    GameObject::Create("Controls").AddComponent<OverlaysPlaygroundControls>();
    Log::Plain(
        "overlays playground: C consent, U update required, N offline, R online, L loading, X close, F1 "
        "panel");
    return playground;
}
