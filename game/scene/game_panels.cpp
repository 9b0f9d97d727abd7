/*
 * Builds the game's interface in code: a coin counter on a canvas of its own, and the loading,
 * in-game and game-over panels through the navigation. Small helpers make a rect and put an image,
 * text or button on it; the panel builders stack these and hand the parts to the code that drives
 * them. The results gather in one GamePanels, and the order counts because later builders read
 * what earlier ones stored there. The panel callbacks hold that struct by reference, so they have
 * to run before BuildGamePanels returns.
 */
#include "game/scene/game_panels.h"

#include <string>
#include <vector>

#include "game/flow/game_content_types.h"
#include "game/screens/pop_on_enable.h"
#include "game/screens/screen_frame.h"
#include "game/screens/ui_sprites.h"
#include "game/weapons/ui/weapon_ui_controller.h"
#include "platform/animation/tween.h"
#include "platform/ui/canvas_scaler.h"

namespace {

constexpr Color kInk{0.12f, 0.13f, 0.2f, 1};
constexpr Color kGold{1.0f, 0.79f, 0.2f, 1};
constexpr Color kCoin{1.0f, 0.76f, 0.15f, 1};
constexpr Color kPill{0.07f, 0.09f, 0.16f, 0.62f};
constexpr Color kCard{0.98f, 0.97f, 0.94f, 1};
constexpr Color kGreen{0.18f, 0.74f, 0.34f, 1};
constexpr Color kOrange{0.96f, 0.46f, 0.16f, 1};
constexpr Color kNight{0.09f, 0.12f, 0.22f, 1};
constexpr int kKillCoins = 6;
constexpr int kScoreCoins = 10;

// Where a rect sits in its parent. Anchors are shares of the parent's size, position leads from
// the anchors to the pivot, and size is added to whatever the anchors span. With equal anchors, as
// in the defaults, size is simply the rect's own size; with anchors at 0 and 1, a size of -130
// means 130 units narrower than the parent.
struct Place {
    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};
    Vector2 pivot{0.5f, 0.5f};
    Vector2 position{0, 0};
    Vector2 size{100, 100};
};

RectTransform& Rect(const char* name, Transform& parent, const Place& p) {
    GameObject& go = GameObject::CreateWith<RectTransform>(name, &parent);
    // The cast is valid because CreateWith gave the object a RectTransform as its transform.
    auto& rect = static_cast<RectTransform&>(go.transform());
    rect.SetAnchorMin(p.anchorMin);
    rect.SetAnchorMax(p.anchorMax);
    rect.SetPivot(p.pivot);
    rect.SetSizeDelta(p.size);
    rect.SetAnchoredPosition(p.position);
    return rect;
}

// The zero size matters: Place defaults to 100 by 100, which on stretched anchors would make the
// rect 100 units larger than its parent each way.
Place Stretch() { return {.anchorMin = {0, 0}, .anchorMax = {1, 1}, .size = {0, 0}}; }

// A sprite of null is a plain rectangle (full-screen backgrounds).
Image& Box(const char* name, Transform& parent, const Place& p, Color color,
           const char* sprite = UiSprites::Panel, bool takesTouches = false, bool tinted = true) {
    Image& image = Rect(name, parent, p).gameObject().AddComponent<Image>();
    if (sprite)
        UiSprites::Apply(image, sprite, color, tinted);
    else
        image.SetColor(color);
    // Off unless asked for, so decoration doesn't catch touches meant for a button or for the game
    // behind it.
    image.SetRaycastTarget(takesTouches);
    return image;
}

Text& Label(const char* name, Transform& parent, const Place& p, const std::string& text, float fontSize,
            Color color = Color::White(), TextAnchor alignment = TextAnchor::MiddleCenter) {
    Text& label = Rect(name, parent, p).gameObject().AddComponent<Text>();
    label.SetText(text);
    label.SetFontSize(fontSize);
    label.SetColor(color);
    label.SetAlignment(alignment);
    label.SetRaycastTarget(false);
    label.SetShrinkToFit(true);  // a long number never runs into its neighbours
    return label;
}

// Texts over the world read on any sky or floor with a dark rim and a drop shadow.
Text& Outlined(Text& text, Color rim = kInk) {
    // Changes the text in place and returns it, so a Label call can be wrapped directly. The rim's
    // own alpha is replaced by 0.9.
    text.SetOutline(rim.WithAlpha(0.9f), 7);
    text.SetShadow(Color{0, 0, 0, 0.3f}, {0, -8});
    return text;
}

Button& LabelledButton(const char* name, Transform& parent, const Place& p, Color color,
                       const std::string& text) {
    Image& image = Box(name, parent, p, color, UiSprites::Button, true);
    Button& button = image.gameObject().AddComponent<Button>();
    button.SetTargetGraphic(&image);
    // The font follows the button's height: 150 units give a size of 63. The place must therefore
    // carry a real height, since stretched anchors with a zero size would give a font size of
    // zero.
    Label("Label", image.transform(), Stretch(), "<b>" + text + "</b>", p.size.y * 0.42f);
    return button;
}

// A soft light behind a title; a plain rectangle would not read as one, so it waits for its sprite.
void Glow(Transform& parent, const Place& p, Color color) {
    if (UiSprites::Find(UiSprites::Glow)) Box("Glow", parent, p, color, UiSprites::Glow);
}

// A coin drawn as a gold diamond until the coin sprite is there.
Image& Coin(const char* name, Transform& parent, const Place& p) {
    Image& coin = Box(name, parent, p, kCoin, UiSprites::Coin, false, false);
    if (!UiSprites::Find(UiSprites::Coin)) coin.transform().SetLocalEulerAngles({0, 0, 45});
    return coin;
}

// A full-screen rect under a view's root, which is no rect itself.
RectTransform& Frame(GameObject& viewRoot) {
    GameObject& go = GameObject::CreateWith<RectTransform>("Frame", &viewRoot.transform());
    go.AddComponent<ScreenFrame>();
    return static_cast<RectTransform&>(go.transform());
}

// Makes all the coins up front under one rect and leaves them to the animator, along with the
// transform they head for. That target is passed by pointer and may sit on another canvas, as the
// counter's icon does.
MovingCoinAnimator& CoinBurst(const char* name, Transform& parent, const Place& p, int coins, float coinSize,
                              Transform& target) {
    RectTransform& burst = Rect(name, parent, p);
    std::vector<GameObject*> images;
    // The coins keep the default centre anchors and zero position, so they start stacked on the
    // burst's own point.
    for (int i = 0; i < coins; ++i)
        images.push_back(
            &Coin(("Coin" + std::to_string(i)).c_str(), burst, {.size = {coinSize, coinSize}}).gameObject());
    return burst.gameObject().AddComponent<MovingCoinAnimator>({.coins = images, .targetPosition = &target});
}

// Both canvases are scaled here with the same values, so a coin of 56 units in a panel matches 56
// units in the counter. A match of 0.5 weighs the screen's width and height equally, which suits
// portrait and landscape alike.
void Scale(Component& layer) {
    layer.gameObject().AddComponent<CanvasScaler>(
        CanvasScaler::Definition{.referenceResolution = kReferenceResolution, .matchWidthOrHeight = 0.5f});
}

// Shows its content whenever the loading panel does not.
class HiddenWhileLoading final : public Behaviour {
public:
    HiddenWhileLoading(GameObject* content, ContentBase* loading) : _content(content), _loading(loading) {}

protected:
    // Compares the two states every frame and switches on a difference, so SetActive isn't
    // repeated for a state already reached. The component has to sit on an object that stays
    // active while the content is off; on the content itself, Update would stop and nothing would
    // show it again.
    void Update() override {
        GameObject* content = _content.Get();
        if (!content) return;
        // A loading panel that is missing or destroyed counts as not loading, so the content
        // shows.
        const bool loading = _loading && _loading->gameObject().ActiveSelf();
        if (content->ActiveSelf() == loading) content->SetActive(!loading);
    }

private:
    ObjectPtr<GameObject> _content;
    ObjectPtr<ContentBase> _loading;
};

CoinCounter BuildCoinCounter(int sortingOrder) {
    GameObject& canvasObject = GameObject::CreateWith<RectTransform>("CoinCanvas");
    Canvas& canvas = canvasObject.AddComponent<Canvas>();
    canvas.SetSortingOrder(sortingOrder);
    Scale(canvas);
    CoinCounter counter;
    RectTransform& bar = Rect("CoinBar", canvasObject.transform(),
                              {.anchorMin = {1, 1},
                               .anchorMax = {1, 1},
                               .pivot = {1, 1},
                               .position = {-kSafeSide, -kSafeTop},
                               .size = {340, 112}});
    // The bar is what HiddenWhileLoading switches on and off, while the container inside it is
    // what CurrencyElement receives, so the two work on different objects.
    counter.bar = &bar.gameObject();
    RectTransform& container = Rect("Container", bar, Stretch());
    Box("Pill", container, Stretch(), kPill, UiSprites::Pill);
    counter.icon = &static_cast<RectTransform&>(
        Coin("Icon", container,
             {.anchorMin = {0, 0.5f}, .anchorMax = {0, 0.5f}, .position = {62, 0}, .size = {66, 66}})
            .transform());
    // In the bar of 340 units this text is 210 wide and centred at 220, so it spans 115 to 325 and
    // stays clear of the icon, which ends at 95.
    counter.text = &Label("Amount", container,
                          {.anchorMin = {0, 0}, .anchorMax = {1, 1}, .position = {50, 0}, .size = {-130, 0}},
                          "0", 60, Color::White(), TextAnchor::MiddleCenter);
    // Two points of no size, 300 units to either side of the bar's own position. They share its
    // anchors and pivot, so all three are measured from the same screen corner and keep their
    // spacing on any screen shape.
    RectTransform& left = Rect("LeftAnchor", canvasObject.transform(),
                               {.anchorMin = {1, 1},
                                .anchorMax = {1, 1},
                                .pivot = {1, 1},
                                .position = {-kSafeSide - 300, -kSafeTop},
                                .size = {0, 0}});
    RectTransform& right = Rect("RightAnchor", canvasObject.transform(),
                                {.anchorMin = {1, 1},
                                 .anchorMax = {1, 1},
                                 .pivot = {1, 1},
                                 .position = {-kSafeSide + 300, -kSafeTop},
                                 .size = {0, 0}});
    counter.left = &left;
    counter.right = &right;
    counter.element = &container.gameObject().AddComponent<CurrencyElement>(
        CurrencyElement::Definition{.currencyText = counter.text,
                                    .coinContainer = &container,
                                    .tweenLeftParent = &left,
                                    .tweenRightParent = &right});
    return counter;
}

void BuildLoadingPanel(NavigationScene& navigation, GamePanels& out) {
    out.loading = &navigation.AddPanel<LoadingPanel>(GameContentTypes::LoadingPanel, [&out](GameObject& root,
                                                                                            LoadingPanel&) {
        RectTransform& frame = Frame(root);
        // Covers the screen and takes touches, so they don't reach what lies behind it.
        Box("Background", frame, Stretch(), kNight, nullptr, true);
        Box("Glow", frame, {.anchorMin = {0.5f, 0.62f}, .anchorMax = {0.5f, 0.62f}, .size = {900, 520}},
            Color{0.25f, 0.35f, 0.7f, 0.35f}, UiSprites::Glow);
        Outlined(Label("Title", frame, {.anchorMin = {0, 0.66f}, .anchorMax = {1, 0.66f}, .size = {0, 200}},
                       "<b>RAGDOLL</b>", 150),
                 Color{0.03f, 0.04f, 0.1f, 1});
        Outlined(
            Label("Subtitle", frame, {.anchorMin = {0, 0.57f}, .anchorMax = {1, 0.57f}, .size = {0, 220}},
                  "<b><color=#FFC83D>BLAST</color></b>", 190),
            Color{0.45f, 0.18f, 0.02f, 1});
        RectTransform& bar =
            Rect("ProgressBar", frame,
                 {.anchorMin = {0.5f, 0.36f}, .anchorMax = {0.5f, 0.36f}, .size = {720, 44}});
        Box("Track", bar, Stretch(), Color{0.2f, 0.25f, 0.4f, 1});
        // Stretched over the whole track and revealed from the left by the fill amount: at 0.5 it
        // shows 360 of the 720 units while the rect stays as it is. It starts at 0 to agree with
        // the status text.
        Image& fill = Box("Fill", bar, Stretch(), kGold, UiSprites::LoadingBar);
        fill.SetType(ImageType::Filled);
        fill.SetFillMethod(FillMethod::Horizontal);
        fill.SetFillOrigin(FillOrigin::Left);
        fill.SetFillAmount(0);
        Text& status =
            Label("Status", frame,
                  {.anchorMin = {0, 0.36f}, .anchorMax = {1, 0.36f}, .position = {0, -90}, .size = {0, 80}},
                  "Loading 0%", 44, Color{0.75f, 0.8f, 0.92f, 1});
        out.progress = &bar.gameObject().AddComponent<LoadingProgressBar>(
            LoadingProgressBar::Definition{.fill = &fill, .status = &status});
    });
}

void BuildInGamePanel(NavigationScene& navigation, GamePanels& out) {
    out.inGame = &navigation.AddPanel<InGamePanel>(
        GameContentTypes::InGamePanel, [&out](GameObject& root, InGamePanel& view) {
            RectTransform& frame = Frame(root);
            out.levelText = &Outlined(Label("LevelText", frame,
                                            {.anchorMin = {0.5f, 1},
                                             .anchorMax = {0.5f, 1},
                                             .pivot = {0.5f, 1},
                                             .position = {0, -kSafeTop},
                                             .size = {480, 112}},
                                            "LEVEL 1", 70));
            // Placed for the screen by the HUD's layout (HudPlacer); the places here are a start.
            RectTransform& kills = Rect("Kills", frame,
                                        {.anchorMin = {0, 1},
                                         .anchorMax = {0, 1},
                                         .pivot = {0, 1},
                                         .position = {kSafeSide, -kSafeTop},
                                         .size = {240, 112}});
            Box("Pill", kills, Stretch(), kPill, UiSprites::Pill);
            // The caption spans the left 120 of the pill's 240 units and the count starts at 108.
            // Each is centred in its own span, and shrinking to fit keeps a long count inside it.
            Label("Caption", kills, {.anchorMin = {0, 0}, .anchorMax = {0.5f, 1}, .size = {0, 0}}, "OUT", 36,
                  Color{1, 0.55f, 0.45f, 1});
            out.kills = &kills;
            out.killCount = &Label("KillCount", kills,
                                   {.anchorMin = {0.45f, 0}, .anchorMax = {1, 1}, .size = {0, 0}}, "0", 62);

            RectTransform& combo =
                Rect("Combo", frame, {.anchorMin = {0, 0.74f}, .anchorMax = {1, 0.74f}, .size = {0, 140}});
            Text& comboText = Outlined(Label("ComboText", combo, Stretch(), "x0 COMBO!", 96, kGold),
                                       Color{0.45f, 0.18f, 0.02f, 1});
            // The pop sits on the text and the controller on the row above it, so the text can be
            // switched off and on without taking the controller with it.
            comboText.gameObject().AddComponent<PopOnEnable>();
            out.combo = &combo.gameObject().AddComponent<ComboController>(
                ComboController::Definition{.text = &comboText});

            // A praise word, for the scene to shoot; nothing in the game's flow does.
            RectTransform& words = Rect("SuccessWords", frame,
                                        {.anchorMin = {0, 0.64f}, .anchorMax = {1, 0.64f}, .size = {0, 120}});
            Text& word = Outlined(Label("Word", words, Stretch(), "", 84, Color::White()));
            out.successWords = &words.gameObject().AddComponent<SuccessWordsElement>(
                SuccessWordsElement::Definition{.successWord = &word});

            // The weapon bar is laid out for a 540 x 960 screen: its frame counts two units as one
            // (less in landscape, where the HUD's layout sets the scale).
            GameObject& barFrame = GameObject::CreateWith<RectTransform>("WeaponBarFrame", &frame);
            out.barFrame = &barFrame.AddComponent<ScreenFrame>(ScreenFrame::Definition{.scale = 2});
            out.weaponBar = BuildWeaponBar(barFrame.transform());

            // A rect of no size in the frame's bottom left corner, so a position given to it
            // counts from there. The icon pointer is followed here, so the coin counter must
            // already be built.
            out.killCoins =
                &CoinBurst("KillCoins", frame, {.anchorMin = {0, 0}, .anchorMax = {0, 0}, .size = {0, 0}},
                           kKillCoins, 56, *out.coins.icon);
            // Comes after all the parts are made, because it passes on the pointers as they are
            // now; a part built later wouldn't reach the view.
            view.SetSceneReferences({.levelText = out.levelText,
                                     .killCount = out.killCount,
                                     .weaponUIController = out.weaponBar.controller.Get(),
                                     .weaponScrollView = out.weaponBar.scrollView.Get(),
                                     .cooldownShower = out.weaponBar.cooldown.Get(),
                                     .movingCoinAnimator = out.killCoins,
                                     .comboController = out.combo});
        });
}

void BuildGameOverPanel(NavigationScene& navigation, GamePanels& out) {
    out.gameOver = &navigation.AddPanel<
        GameOverPanel>(GameContentTypes::GameOverPanel, [&out](GameObject& root, GameOverPanel& view) {
        RectTransform& frame = Frame(root);
        Box("Dim", frame, Stretch(), Color{0.02f, 0.03f, 0.08f, 0.6f}, nullptr, true);
        Image& card =
            Box("Card", frame, {.anchorMin = {0.5f, 0.52f}, .anchorMax = {0.5f, 0.52f}, .size = {860, 820}},
                kCard);
        Transform& c = card.transform();
        // The cast succeeds because Box creates its object through Rect, with a RectTransform.
        out.card = dynamic_cast<RectTransform*>(&c);

        // The victory and defeat containers both fill the card and put their ribbon and button at
        // the same spots, so one has to be hidden while the other shows. The view receives both
        // for that.
        RectTransform& victory = Rect("VictoryContainer", c, Stretch());
        // Anchored to the card's top edge with a centred pivot, so 85 of its 170 units stand out
        // above the card.
        Box("Ribbon", victory, {.anchorMin = {0.5f, 1}, .anchorMax = {0.5f, 1}, .size = {760, 170}}, kGold);
        Label("Title", victory, {.anchorMin = {0.5f, 1}, .anchorMax = {0.5f, 1}, .size = {760, 170}},
              "<b>LEVEL COMPLETE!</b>", 68, kInk);
        Glow(victory, {.anchorMin = {0.5f, 0.56f}, .anchorMax = {0.5f, 0.56f}, .size = {620, 300}},
             Color{1, 0.85f, 0.35f, 0.35f});
        out.claimButton = &LabelledButton(
            "ClaimButton", victory,
            {.anchorMin = {0.5f, 0}, .anchorMax = {0.5f, 0}, .position = {0, 150}, .size = {480, 150}},
            kGreen, "CLAIM");

        RectTransform& defeat = Rect("DefeatContainer", c, Stretch());
        Box("Ribbon", defeat, {.anchorMin = {0.5f, 1}, .anchorMax = {0.5f, 1}, .size = {760, 170}},
            Color{0.55f, 0.58f, 0.66f, 1});
        Label("Title", defeat, {.anchorMin = {0.5f, 1}, .anchorMax = {0.5f, 1}, .size = {760, 170}},
              "<b>LEVEL FAILED</b>", 68, Color::White());
        out.retryButton = &LabelledButton(
            "RetryButton", defeat,
            {.anchorMin = {0.5f, 0}, .anchorMax = {0.5f, 0}, .position = {0, 150}, .size = {480, 150}},
            kOrange, "RETRY");

        // The caption and score belong to the card and not to a container, so they serve either
        // outcome. They are made after the containers and so draw over the victory glow, which is
        // centred at the same 0.56.
        Label("Earned", c, {.anchorMin = {0, 0.74f}, .anchorMax = {1, 0.74f}, .size = {0, 70}}, "YOU EARNED",
              44, Color{0.45f, 0.47f, 0.55f, 1});
        RectTransform& score =
            Rect("Score", c, {.anchorMin = {0.5f, 0.56f}, .anchorMax = {0.5f, 0.56f}, .size = {620, 190}});
        Coin("Coin", score,
             {.anchorMin = {0, 0.5f}, .anchorMax = {0, 0.5f}, .position = {110, 0}, .size = {104, 104}});
        out.scoreText =
            &Label("ScoreText", score,
                   {.anchorMin = {0, 0}, .anchorMax = {1, 1}, .position = {70, 0}, .size = {-140, 0}}, "0",
                   140, kInk);
        // Placed on the same point as the coin beside the score, 110 units from the left edge, so
        // the burst seems to come out of that coin.
        out.scoreCoins =
            &CoinBurst("ScoreCoins", score,
                       {.anchorMin = {0, 0.5f}, .anchorMax = {0, 0.5f}, .position = {110, 0}, .size = {0, 0}},
                       kScoreCoins, 70, *out.coins.icon);

        // Both buttons are connected once, here; which of them can be pressed follows from the
        // container that is active.
        out.claimButton->OnClick.Subscribe(&view, &GameOverPanel::OnRegularClaimButtonClicked);
        out.retryButton->OnClick.Subscribe(&view, &GameOverPanel::OnRegularRetryButtonClicked);
        view.SetSceneReferences({.victoryContainer = &victory,
                                 .defeatContainer = &defeat,
                                 .scoreText = out.scoreText,
                                 .movingCoin = out.scoreCoins,
                                 .regularClaimButton = out.claimButton,
                                 .regularRetryButton = out.retryButton});
    });
}

}  // namespace

GamePanels BuildGamePanels(NavigationScene& navigation, int coinCounterSortingOrder) {
    Scale(*navigation.panels);
    GamePanels panels;
    // Has to come before the panels: the in-game and game-over builders both follow coins.icon to
    // aim their bursts.
    panels.coins = BuildCoinCounter(coinCounterSortingOrder);
    BuildLoadingPanel(navigation, panels);
    BuildInGamePanel(navigation, panels);
    BuildGameOverPanel(navigation, panels);
    // The watcher goes on the bar's parent, the coin canvas object, which stays active while the
    // bar is off. It takes panels.loading, so the loading panel must be built by now.
    panels.coins.bar->transform().Parent()->gameObject().AddComponent<HiddenWhileLoading>(panels.coins.bar,
                                                                                          panels.loading);
    // Hidden from the start, so the counter doesn't flash up before the watcher's first Update,
    // which turns it on once the loading panel is inactive.
    panels.coins.bar->SetActive(false);
    return panels;
}
