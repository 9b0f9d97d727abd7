/*
 * Builds a small world for trying out touch input, tutorials and the fake cursor, and shows live
 * what the input controller reports. The panel on the HUD canvas subscribes to the controller's
 * static events, keeps the latest values of each and writes them into the status text once a
 * frame. Its keys and buttons share the same methods for the tutorials, the toggle and the reset.
 * Everything meets in one InputPlayground struct, which the build functions fill and the panel
 * reads through a plain pointer, so the struct must outlive the panel and be filled before the
 * first frame.
 */
#include "app/scenes/input_playground.h"

#include <fmt/format.h>

#include <functional>
#include <memory>
#include <string>

#include "game/input/input_surface.h"
#include "game/scene/scene_parts.h"
#include "game/screens/ui_sprites.h"
#include "platform/device/input.h"
#include "platform/render/camera.h"
#include "platform/render/effects.h"
#include "platform/render/light.h"
#include "platform/render/mesh.h"

namespace {

// Without a default case, compilers can warn when a new input type is not handled; the question
// mark is left for values outside the enum.
const char* TypeName(InputType type) {
    switch (type) {
        case InputType::LocalJoystick:
            return "LocalJoystick";
        case InputType::ScreenSpace:
            return "ScreenSpace";
        case InputType::ScaledScreenSpace:
            return "ScaledScreenSpace";
    }
    return "?";
}

// Goes round in a ring: LocalJoystick, ScreenSpace, ScaledScreenSpace and back to the first. A
// value outside the enum also lands on the first.
InputType Next(InputType type) {
    switch (type) {
        case InputType::LocalJoystick:
            return InputType::ScreenSpace;
        case InputType::ScreenSpace:
            return InputType::ScaledScreenSpace;
        case InputType::ScaledScreenSpace:
            return InputType::LocalJoystick;
    }
    return InputType::LocalJoystick;
}

// Screen values are rounded to whole pixels, so (12.6, 40.2) reads (13, 40), while 3D values keep
// two decimals.
std::string Show(Vector2 v) { return fmt::format("({:.0f}, {:.0f})", v.x, v.y); }
std::string Show(Vector3 v) { return fmt::format("({:.2f}, {:.2f}, {:.2f})", v.x, v.y, v.z); }

using SceneParts::Paint;
using SceneParts::UiChild;

// Starts hidden until the panel has a position for it. It takes no raycasts, because a dot right
// under the finger would otherwise catch the touch it is there to show.
Image& Dot(const char* name, Transform& parent, Color color, float size) {
    RectTransform& rect = UiChild(name, parent, {0, 0}, {0, 0}, {size, size});
    auto& image = rect.gameObject().AddComponent<Image>();
    image.SetColor(color);
    image.SetRaycastTarget(false);
    rect.gameObject().SetActive(false);
    return image;
}

// Leaves the text empty for the caller to set, and lets touches through to whatever lies below.
Text& Label(const char* name, Transform& parent, Vector2 anchor, Vector2 position, Vector2 size,
            float fontSize, TextAnchor alignment) {
    RectTransform& rect = UiChild(name, parent, anchor, position, size);
    auto& text = rect.gameObject().AddComponent<Text>();
    text.SetFontSize(fontSize);
    text.SetAlignment(alignment);
    text.SetRaycastTarget(false);
    return text;
}

// The label also names the object. The background image is left open to raycasts, unlike the dots
// and labels, because it is what catches the click. The callback has no owner to unsubscribe it,
// so whatever it captures must live as long as the button.
Button& MakeButton(const char* label, Transform& parent, Vector2 position, std::function<void()> onClick) {
    RectTransform& rect = UiChild(label, parent, {0.5f, 0}, position, {120, 64});
    auto& image = rect.gameObject().AddComponent<Image>();
    UiSprites::Apply(image, UiSprites::Button, {0.12f, 0.42f, 0.85f, 0.9f});
    auto& button = rect.gameObject().AddComponent<Button>();
    button.OnClick.Subscribe(std::move(onClick));
    Label("Label", rect, {0.5f, 0.5f}, {0, 0}, {120, 64}, 22, TextAnchor::MiddleCenter).SetText(label);
    return button;
}

// Listens to every input event, shows what it heard, and takes the playground's keys.
class PlaygroundPanel final : public Behaviour {
public:
    // Set by BuildHud after the component is added. OnEnable may run before that, so it must not
    // read this pointer; Update and the button methods do.
    InputPlayground* scene = nullptr;
    ObjectPtr<Image> pressDot, fingerDot;

    // The callback leaves its note in _last, so the end of the tutorial shows up in the status
    // text.
    void PlayTap() {
        Tutorials().Play(
            TutorialType::Tap, [this] { _last = "tap tutorial done"; }, "Clear The Area!", 1);
    }
    void PlayDrag() {
        Tutorials().Play(
            TutorialType::Drag, [this] { _last = "drag tutorial done"; }, "Drag to aim!", 1);
    }
    void ToggleInput() {
        if (InputController* input = scene->input.Get()) input->Toggle(!input->Active());
    }
    void ResetInput() {
        if (InputController* input = scene->input.Get()) input->Reset();
    }

protected:
    // Every subscription here needs its twin in OnDisable; one left over would keep calling a
    // panel that is disabled or gone.
    void OnEnable() override {
        InputController::Pressed.Subscribe(this, &PlaygroundPanel::OnPressed);
        InputController::PointerDown.Subscribe(this, &PlaygroundPanel::OnPointerDown);
        InputController::DragBegin.Subscribe(this, &PlaygroundPanel::OnDragBegin);
        InputController::Dragging.Subscribe(this, &PlaygroundPanel::OnDragging);
        InputController::DragInProgress.Subscribe(this, &PlaygroundPanel::OnDragInProgress);
        InputController::ScaledDragging.Subscribe(this, &PlaygroundPanel::OnScaledDragging);
        InputController::DragEnd.Subscribe(this, &PlaygroundPanel::OnDragEnd);
    }
    void OnDisable() override {
        InputController::Pressed.Unsubscribe(this, &PlaygroundPanel::OnPressed);
        InputController::PointerDown.Unsubscribe(this, &PlaygroundPanel::OnPointerDown);
        InputController::DragBegin.Unsubscribe(this, &PlaygroundPanel::OnDragBegin);
        InputController::Dragging.Unsubscribe(this, &PlaygroundPanel::OnDragging);
        InputController::DragInProgress.Unsubscribe(this, &PlaygroundPanel::OnDragInProgress);
        InputController::ScaledDragging.Unsubscribe(this, &PlaygroundPanel::OnScaledDragging);
        InputController::DragEnd.Unsubscribe(this, &PlaygroundPanel::OnDragEnd);
    }

    void Update() override {
        // Keys come before the status text, so the effect of a key press is already in the text of
        // the same frame.
        TakeKeys();
        if (Image* dot = fingerDot.Get()) {
            // This dot follows the finger and vanishes on release, while the press dot stays where
            // the last press began.
            dot->gameObject().SetActive(InputController::IsPressed());
            dot->transform().SetPosition({Input::MousePosition(), 0});
        }
        if (Text* status = scene->status.Get()) status->SetText(Status());
    }

private:
    // These keep the values of the last event of each kind, so the panel still shows them after
    // the finger is lifted.
    std::string _last = "-";
    Vector2 _pointerDown{0, 0}, _position{0, 0}, _delta{0, 0};
    Vector3 _dragBegin{0, 0, 0}, _world{0, 0, 0}, _raw{0, 0, 0}, _scaled{0, 0, 0};
    int _drags = 0;

    // Dereferenced without a check: the tutorial layer has to exist before a key, a button or
    // Status gets here. BuildInputPlayground creates it after the HUD but before any frame runs.
    TutorialController& Tutorials() { return *scene->tutorials.controller; }

    void TakeKeys() {
        InputController* input = scene->input.Get();
        if (Input::GetKeyDown(KeyCode::T)) PlayTap();
        if (Input::GetKeyDown(KeyCode::D)) PlayDrag();
        if (Input::GetKeyDown(KeyCode::S)) Tutorials().StopActiveTutorial();
        if (Input::GetKeyDown(KeyCode::O)) ToggleInput();
        if (Input::GetKeyDown(KeyCode::R)) ResetInput();
        if (input && Input::GetKeyDown(KeyCode::C)) {
            if (FakeCursor* cursor = scene->fakeCursor.Get()) cursor->SetEnabled(!cursor->Enabled());
        }
        // The whole convention changes on the live controller, and the status text shows the new
        // name in this frame.
        if (input && Input::GetKeyDown(KeyCode::I)) input->SetInputType(Next(input->InputType()));
    }

    // With no controller the type reads "none" and the state "off". The drag's start is cut to x
    // and y, dropping its third component.
    std::string Status() const {
        const InputController* input = scene->input.Get();
        const TutorialBase* tutorial = scene->tutorials.controller->ActiveTutorial();
        return fmt::format(
            "<b>Input</b>  {}  {}  {}{}\n"
            "pointer down {}   drag begin {}\n"
            "dragging {}  delta {}\n"
            "world {}  raw {}\n"
            "scaled {}   drags {}\n"
            "tutorial: {}   last: {}",
            input ? TypeName(input->InputType()) : "none",
            input && input->Active() ? "on" : "<color=#FF6060>off</color>",
            InputController::IsPressed() ? "<color=#FFD700>PRESSED</color>" : "released",
            input && input->Idle() ? "  idle" : "", Show(_pointerDown), Show(Vector2{_dragBegin}),
            Show(_position), Show(_delta), Show(_world), Show(_raw), Show(_scaled), _drags,
            tutorial ? tutorial->gameObject().Name() : "none", _last);
    }

    void OnPressed(bool on) { _last = on ? "Pressed(true)" : "Pressed(false)"; }
    void OnPointerDown(Vector2 p) {
        _pointerDown = p;
        if (Image* dot = pressDot.Get()) {
            dot->gameObject().SetActive(true);
            dot->transform().SetPosition({p, 0});
        }
    }
    // The count runs for the life of the panel; resetting the input does not clear it.
    void OnDragBegin(Vector3 p) {
        _dragBegin = p;
        ++_drags;
        _last = "DragBegin";
    }
    void OnDragging(Vector2 position, Vector2 delta) {
        _position = position;
        _delta = delta;
    }
    void OnDragInProgress(Vector3 world, Vector3 raw) {
        _world = world;
        _raw = raw;
        PointArrow(world);
    }
    void OnScaledDragging(Vector3 scaled) { _scaled = scaled; }
    void OnDragEnd(const PointerEventData&) { _last = "DragEnd"; }

    // A ground arrow as long as the drag, a metre per 100 pixels.
    void PointArrow(Vector3 world) {
        GameObject* arrow = scene->arrow.Get();
        // A drag of length 300 gives an arrow 3 metres long.
        const float length = glm::length(world) / 100.0f;
        // Below a tenth of a pixel there is no direction to speak of, and dividing by the length
        // would break down at zero. The arrow then keeps its last pose.
        if (!arrow || length < 1e-3f) return;
        arrow->SetActive(true);
        // Multiplying by 100 restores the drag's own length, so the division yields a unit
        // direction without measuring it again.
        arrow->transform().SetRotation(Quaternions::LookRotation(world / (length * 100.0f)));
        arrow->transform().SetLocalScale({0.25f, 0.08f, length});
        // The box is placed by its middle, so it moves half its length along the drag: for 300
        // that is 1.5 metres, which keeps the tail at the origin. The small lift keeps it clear of
        // the ground.
        arrow->transform().SetPosition(world / 200.0f + Vector3{0, 0.05f, 0});
    }
};

void BuildWorld(InputPlayground& scene) {
    auto sky = Paint("Sky", {0.8f, 0.9f, 1, 1});
    sky->SetColor("_TopColor", {0.3f, 0.45f, 0.8f, 1});
    sky->SetColor("_BottomColor", {0.8f, 0.9f, 1, 1});
    RenderSettings::SetSkybox(sky);

    // Turned by the yaw, looking down at the origin from behind.
    GameObject& camera = GameObject::Create("Main Camera");
    const Quaternion yaw = Quaternions::AngleAxis(kPlaygroundCameraYaw, Vectors::Up);
    // Turning the offset about the up axis keeps the height of 5 and the distance to the origin,
    // so a different yaw only circles the camera round the centre mark.
    camera.transform().SetPosition(yaw * Vector3{0, 5, -9});
    camera.transform().LookAt(Vector3{0, 0, 0});
    camera.AddComponent<Camera>();

    GameObject& sun = GameObject::Create("Sun");
    sun.transform().SetEulerAngles({50, -30, 0});
    sun.AddComponent<Light>({.intensity = 0.9f});

    GameObject& ground = GameObject::Create("Ground");
    ground.AddComponent<MeshFilter>({.mesh = Meshes::Plane(80)});
    ground.AddComponent<Renderer>({.materials = {Paint("Ground", {0.4f, 0.65f, 0.4f, 1})}});
    GameObject& centre = GameObject::Create("Centre");
    // Raised a centimetre, since a disc in the same plane as the ground would flicker against it.
    centre.transform().SetPosition({0, 0.01f, 0});
    centre.AddComponent<MeshFilter>({.mesh = Meshes::Disc(0.3f)});
    centre.AddComponent<Renderer>({.materials = {Paint("Centre", {0.95f, 0.95f, 0.95f, 1})}});

    GameObject& arrow = GameObject::Create("Arrow");
    arrow.AddComponent<MeshFilter>({.mesh = Meshes::Box()});
    arrow.AddComponent<Renderer>({.materials = {Paint("Arrow", {0.95f, 0.55f, 0.1f, 1})}});
    arrow.SetActive(false);  // until the first drag
    scene.arrow = &arrow;
}

void BuildHud(InputPlayground& scene) {
    GameObject& hud = GameObject::CreateWith<RectTransform>("HudCanvas");
    hud.AddComponent<Canvas>().SetSortingOrder(10);
    Transform& canvas = hud.transform();

    RectTransform& panel = UiChild("StatusPanel", canvas, {0.5f, 1}, {0, -110}, {520, 200});
    auto& shade = panel.gameObject().AddComponent<Image>();
    shade.SetColor({0, 0, 0, 0.45f});
    // A drag may begin on the shaded panel, so the shade must not catch it.
    shade.SetRaycastTarget(false);
    Text& status = Label("Status", panel, {0.5f, 0.5f}, {0, 0}, {500, 190}, 18, TextAnchor::UpperLeft);
    scene.status = &status;

    // The dots are made here and handed over, so the panel needs no lookup by name; its handles to
    // them are still checked before each use.
    auto& panelBehaviour = hud.AddComponent<PlaygroundPanel>();
    panelBehaviour.scene = &scene;
    panelBehaviour.pressDot = &Dot("PressDot", canvas, {1, 1, 1, 0.8f}, 18);
    panelBehaviour.fingerDot = &Dot("FingerDot", canvas, {1, 0.84f, 0, 0.9f}, 26);

    // The centres are 130 apart and the buttons 120 wide, which leaves gaps of 10. Each lambda
    // captures the component itself through the reference, so it stays valid after this function
    // returns, as long as the panel lives.
    MakeButton("TAP", canvas, {-195, 60}, [&panelBehaviour] { panelBehaviour.PlayTap(); });
    MakeButton("DRAG", canvas, {-65, 60}, [&panelBehaviour] { panelBehaviour.PlayDrag(); });
    MakeButton("TOGGLE", canvas, {65, 60}, [&panelBehaviour] { panelBehaviour.ToggleInput(); });
    MakeButton("RESET", canvas, {195, 60}, [&panelBehaviour] { panelBehaviour.ResetInput(); });

    Label("Keys", canvas, {0.5f, 0}, {0, 120}, {520, 30}, 14, TextAnchor::MiddleCenter)
        .SetText("T tap  D drag  S stop  O toggle  R reset  I convention  C cursor (K L Space)");
}

void BuildFakeCursor(InputPlayground& scene) {
    GameObject& layer = GameObject::CreateWith<RectTransform>("CursorCanvas");
    // Sorted at 100 against the HUD's 10, so the cursor is drawn over the buttons it points at.
    layer.AddComponent<Canvas>().SetSortingOrder(100);
    GameObject& cursorObject = GameObject::CreateWith<RectTransform>("FakeCursor", &layer.transform());
    auto& root = static_cast<RectTransform&>(cursorObject.transform());
    // The root has no size: it is just a point that both cursor images hang from, so moving it
    // moves either one.
    root.SetSizeDelta({0, 0});

    RectTransform& hand = UiChild("HandCursor", root, {0.5f, 0.5f}, {0, 0}, {64, 64});
    // With the pivot on the fingertip, the root's position marks the spot the finger touches, not
    // the middle of the picture.
    hand.SetPivot(kHandFingertip);
    auto& handImage = hand.gameObject().AddComponent<Image>();
    handImage.SetSprite(HandSprite());
    handImage.SetRaycastTarget(false);
    RectTransform& dot = UiChild("DotCursor", root, {0.5f, 0.5f}, {0, 0}, {20, 20});
    auto& dotImage = dot.gameObject().AddComponent<Image>();
    dotImage.SetColor({1, 0.3f, 0.3f, 1});
    dotImage.SetRaycastTarget(false);

    hand.gameObject().SetActive(false);
    dot.gameObject().SetActive(false);
    // Kept inactive while the component is added and given its images, so it cannot start up
    // without them. It is activated last and already switched off, and stays hidden until it is
    // enabled, as the C key does.
    cursorObject.SetActive(false);
    auto& cursor = cursorObject.AddComponent<FakeCursor>();
    cursor.SetCursors({&hand.gameObject(), &dot.gameObject()});
    cursor.SetEnabled(false);
    cursorObject.SetActive(true);
    scene.fakeCursor = &cursor;
}

}  // namespace

// Hands back the same static struct on each call. A rebuild clears its contents but keeps its
// address, so the pointer held by the panel stays valid.
InputPlayground& BuildInputPlayground() {
    static InputPlayground scene;
    scene = InputPlayground{};
    Input::SetMultiTouchEnabled(false);  // one finger, as in the game
    BuildWorld(scene);
    scene.input = &CreateInputSurface({.inputType = InputType::LocalJoystick});
    BuildHud(scene);
    scene.tutorials = CreateTutorialLayer();
    BuildFakeCursor(scene);
    // Started without a callback, so finishing this first tutorial leaves no note in the status
    // text, unlike one started by key or button.
    scene.tutorials.controller->Play(TutorialType::Tap, nullptr, "Clear The Area!", 1);
    return scene;
}
