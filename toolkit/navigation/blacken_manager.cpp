/*
 * Reacts to the managers' Opening and Closed events by moving one shared background object and a
 * set of registered elements between parents. Awake finds the managers and subscribes; from then
 * on each event handler settles the elements through HandleElementElevation, and those that move
 * the background do so through ShowBackgroundUnder or HideBackground. Opening is raised before a
 * manager's ActiveView changes, so the opening handlers pass the arriving type explicitly, while
 * the closing handlers pass nothing and let the active views decide. An active overlay takes
 * precedence over a popup, both for the background's place and for which elements are lifted.
 */
#include "toolkit/navigation/blacken_manager.h"

#include <algorithm>
#include <cctype>

#include "platform/core/game_object.h"
#include "toolkit/navigation/nav.h"
#include "toolkit/navigation/overlay_manager.h"
#include "toolkit/navigation/popup_manager.h"

namespace {
// An empty string counts as blank too, because all_of is true for an empty range.
bool IsBlank(const std::string& s) {
    // The parameter is unsigned char because isspace is undefined for negative char values.
    return std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isspace(c); });
}
bool Contains(const std::vector<std::string>& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}
}  // namespace

BlackenManager::BlackenManager(const Definition& definition)
    : _popupRoot(definition.popupRoot),
      _overlayRoot(definition.overlayRoot),
      _backgroundObject(definition.backgroundObject),
      _backgroundObjectImage(definition.backgroundObjectImage),
      _nonBlockedObjects(definition.nonBlockedObjects) {}

// Call this while the element sits under its normal parent, since that parent is recorded here.
// Entries present when Awake runs have it recorded again there; later ones keep this value.
void BlackenManager::AddNonBlockedObject(Transform& element, std::vector<std::string> contentTypes) {
    _nonBlockedObjects.push_back({&element, element.Parent(), std::move(contentTypes)});
}

void BlackenManager::Awake() {
    for (NonBlockedObjectInfo& info : _nonBlockedObjects)
        if (Transform* element = info.Object.Get()) info.OriginalParent = element->Parent();
    // Read before any handler can set the alpha to 0, so OnPopupClosed has the designed value to
    // restore.
    if (Image* image = _backgroundObjectImage.Get()) _initialAlphaValue = image->GetColor().a;
    _overlays = Nav::Overlay();
    _popups = Nav::Popup();
    if (OverlayManager* overlays = _overlays.Get()) {
        overlays->Opening.Subscribe(this, &BlackenManager::OnOverlayOpening);
        overlays->Closed.Subscribe(this, &BlackenManager::OnOverlayClosed);
    }
    if (PopupManager* popups = _popups.Get()) {
        popups->Opening.Subscribe(this, &BlackenManager::OnPopupOpening);
        popups->Closed.Subscribe(this, &BlackenManager::OnPopupClosed);
        popups->AllPopupsClosed.Subscribe(this, &BlackenManager::OnAllPopupsClosed);
    }
}

// Mirrors the subscriptions in Awake one for one, so a manager that outlives this component no
// longer calls into it. A new subscription there needs its counterpart here.
void BlackenManager::OnDestroy() {
    if (OverlayManager* overlays = _overlays.Get()) {
        overlays->Opening.Unsubscribe(this, &BlackenManager::OnOverlayOpening);
        overlays->Closed.Unsubscribe(this, &BlackenManager::OnOverlayClosed);
    }
    if (PopupManager* popups = _popups.Get()) {
        popups->Opening.Unsubscribe(this, &BlackenManager::OnPopupOpening);
        popups->Closed.Unsubscribe(this, &BlackenManager::OnPopupClosed);
        popups->AllPopupsClosed.Unsubscribe(this, &BlackenManager::OnAllPopupsClosed);
    }
}

// ---- Manager events ----------------------------------------------------------------------------

void BlackenManager::OnOverlayOpening(std::string contentType) {
    // The overlay is named because it is not yet the active view; the blank popup is filled in
    // from the one currently active.
    HandleElementElevation({.Popup = {}, .Overlay = contentType});
    ShowBackgroundUnder(_overlayRoot.Get());
}

void BlackenManager::OnPopupOpening(std::string contentType) {
    PopupManager* popups = _popups.Get();
    if (popups && Contains(popups->PopupsWithTransparentBackground(), contentType)) SetAlpha(0);
    // This runs even with an overlay active; the active overlay's type then decides which element
    // is lifted, not this popup's.
    HandleElementElevation({.Popup = contentType, .Overlay = {}});
    OverlayManager* overlays = _overlays.Get();
    if (overlays && overlays->ActiveView) return;  // the background stays with the overlay
    ShowBackgroundUnder(_popupRoot.Get());
}

void BlackenManager::OnOverlayClosed(std::string /*contentType*/) {
    // The closing overlay has left ActiveView by the time Closed is raised, so the blank state
    // resolves to whatever remains open.
    HandleElementElevation({});
    PopupManager* popups = _popups.Get();
    // A popup that was underneath the overlay still needs dimming, so the background returns to
    // the popup root instead of disappearing.
    if (!popups || !popups->ActiveView)
        HideBackground();
    else
        ShowBackgroundUnder(_popupRoot.Get());
}

void BlackenManager::OnPopupClosed(std::string /*contentType*/) {
    // Undoes the transparency a listed popup may have set. The background itself stays visible
    // here; hiding it is left to OnAllPopupsClosed.
    SetAlpha(_initialAlphaValue);
    HandleElementElevation({});
}

void BlackenManager::OnAllPopupsClosed() {
    OverlayManager* overlays = _overlays.Get();
    if (!overlays || !overlays->ActiveView) HideBackground();
}

// ---- The background and the lifted elements ----------------------------------------------------

void BlackenManager::ShowBackgroundUnder(Transform* root) {
    Transform* background = _backgroundObject.Get();
    if (!background) return;
    if (!background->gameObject().ActiveSelf()) background->gameObject().SetActive(true);
    if (!root) return;
    background->SetParent(root, true);
    background->SetAsFirstSibling();
}

void BlackenManager::HideBackground() {
    if (Transform* background = _backgroundObject.Get()) background->gameObject().SetActive(false);
}

void BlackenManager::SetAlpha(float alpha) {
    Image* image = _backgroundObjectImage.Get();
    if (!image) return;
    // Only the alpha is replaced, so the dimming keeps its tint.
    Color color = image->GetColor();
    color.a = alpha;
    image->SetColor(color);
}

std::string BlackenManager::ActivePopupType() const {
    const PopupManager* popups = _popups.Get();
    const ContentBase* view = popups ? popups->ActiveView.Get() : nullptr;
    return view ? view->ContentType : std::string();
}

std::string BlackenManager::ActiveOverlayType() const {
    const OverlayManager* overlays = _overlays.Get();
    const ContentBase* view = overlays ? overlays->ActiveView.Get() : nullptr;
    return view ? view->ContentType : std::string();
}

// At most one element is lifted per pass; the elements after it stay where they are.
void BlackenManager::HandleElementElevation(ViewState state) {
    // Blank fields are completed from the active views. For example, when LoadingOverlay opens
    // over popup A, the state becomes Popup A and Overlay LoadingOverlay: an element listing only
    // A goes back to its parent, while one listing LoadingOverlay is lifted.
    if (IsBlank(state.Overlay)) state.Overlay = ActiveOverlayType();
    if (IsBlank(state.Popup)) state.Popup = ActivePopupType();
    Transform* background = _backgroundObject.Get();
    for (NonBlockedObjectInfo& info : _nonBlockedObjects) {
        Transform* element = info.Object.Get();
        if (!element) continue;
        // Popup types count only while no overlay is showing or about to show.
        if (IsBlank(state.Overlay) && Contains(info.ContentTypes, state.Popup)) {
            element->SetParent(background, true);
            return;
        }
        if (Contains(info.ContentTypes, state.Overlay)) {
            element->SetParent(background, true);
            return;
        }
        // The element returns as its parent's first child, not at its former index. An element
        // whose original parent is gone stays where it is.
        if (Transform* parent = info.OriginalParent.Get()) {
            element->SetParent(parent, true);
            element->SetAsFirstSibling();
        }
    }
}
