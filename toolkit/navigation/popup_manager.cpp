/*
 * Feeds waiting popup requests to the screen one by one. Register and the public Restore put a
 * request into the line, and a coroutine takes the front one once ShouldOpen allows it. The
 * coroutine ends early when a popup is showing or the panel is still animating, and relies on a
 * later event to start it again: a popup closing, the awaited panel opening, the animations ending
 * or a new request. The public Open goes around the line and initializes the view directly.
 */
#include "toolkit/navigation/popup_manager.h"

#include <algorithm>

#include "platform/core/game_object.h"
#include "platform/ui/ui.h"
#include "toolkit/coroutines/coroutine_controller.h"
#include "toolkit/navigation/nav.h"
#include "toolkit/navigation/panel_animations_handler.h"
#include "toolkit/navigation/panel_manager.h"

namespace {
bool Contains(const std::vector<std::string>& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}
}  // namespace

// ---- Engine moments ----------------------------------------------------------------------------

void PopupManager::Start() {
    ContentManagerBase::Start();
    // Without a Canvas the parent order stays 0 and popups open at 0 + 5 = 5; a canvas at order 10
    // gives 15.
    if (auto* canvas = GetComponent<Canvas>()) _parentOrder = canvas->SortingOrder();
}

void PopupManager::OnDestroy() {
    ContentManagerBase::OnDestroy();
    // The line-processing routine and the panel events call into this manager.
    if (!_openFromQueueCoroutine.empty() && CoroutineController::IsCoroutineRunning(_openFromQueueCoroutine))
        CoroutineController::StopCoroutine(_openFromQueueCoroutine);
    // Uses the manager remembered when subscribing, not Nav::Panel(), so the listeners are removed
    // from the object they were added to.
    if (::PanelManager* panels = _panelWaitManager.Get()) panels->Opening.UnsubscribeAll(this);
    if (auto* handler = dynamic_cast<IPanelAnimationsHandler*>(_animationsPanel.Get()))
        handler->AllAnimationsFinished().UnsubscribeAll(this);
}

// ---- Requests ----------------------------------------------------------------------------------

std::shared_ptr<PopupManager::ViewInfo> PopupManager::CreateOpenInfo(std::shared_ptr<PopupParams> params) {
    auto info = std::shared_ptr<ViewInfo>(new ViewInfo());
    info->Params = std::move(params);
    return info;
}

std::shared_ptr<PopupManager::ViewInfo> PopupManager::CreateRestoreInfo(const std::string& contentType,
                                                                        std::any restoreArgs) {
    auto info = std::shared_ptr<ViewInfo>(new ViewInfo());
    info->Restore = true;
    info->RestoreArgs = std::move(restoreArgs);
    // The parameters come from the view itself, which keeps those of its last opening. If it has
    // none, Params stays null and Restore refuses the request.
    if (PopupView* view = GetPopupView(contentType))
        info->Params = std::dynamic_pointer_cast<PopupParams>(view->Params());
    return info;
}

void PopupManager::Register(const std::string& contentType, NavigationType navigationType) {
    Register(std::make_shared<PopupParams>(contentType, navigationType));
}

void PopupManager::Register(std::shared_ptr<PopupParams> params) {
    if (!params) {
        Log.Error("Content Params could NOT be found!", "Register");
        return;
    }
    if (Log.Passes(DebugLevels::Debug)) Log.Debug("REGISTER POPUP: " + params->ToString(), "Register");
    auto info = CreateOpenInfo(params);
    const std::string& type = params->ContentType;
    // For listed types both the showing popup and the waiting ones count: with type A listed, a
    // second A is dropped while the first one shows or waits. Other types may repeat freely.
    if (Contains(_noDuplicateList.List, type) && (CompareActiveContentType(type) || ExistsInQueue(type))) {
        Log.Error("Same content with type " + type + " exists in queue. Discarding...", "Register");
        return;
    }
    IncomingPopupScreen.Raise();
    // A request that cannot open now becomes a Stack entry, so with the master switch off even a
    // Queue request goes ahead of the waiting Queue entries. ShouldOpen runs before the push and
    // therefore judges the line without this request; passing false keeps it from subscribing to
    // the panel manager.
    if (IsBlacklisted(params) || !ShouldOpen(false)) params->NavigationType = NavigationType::Stack;
    if (params->NavigationType == NavigationType::Stack)
        _waitStackQueue.Push(std::move(info));
    else
        _waitStackQueue.Enqueue(std::move(info));
    StartOpenFromQueue(false);
}

bool PopupManager::Restore(const std::string& contentType, std::any restoreArgs) {
    auto info = CreateRestoreInfo(contentType, std::move(restoreArgs));
    if (!info->Params) {
        Log.Error("ATTEMPTED TO RESTORE A POPUP NEVER OPENED BEFORE! THIS IS NOT ALLOWED!", "Restore");
        return false;
    }
    if (Log.Passes(DebugLevels::Debug))
        Log.Debug("REGISTER POPUP FOR RESTORE: " + info->Params->ToString(), "Restore");
    IncomingPopupScreen.Raise();
    // Pushed whatever NavigationType the stored parameters carry, so a popup first opened as a
    // Queue entry is still restored ahead of the line.
    _waitStackQueue.Push(std::move(info));
    StartOpenFromQueue(false);
    return true;
}

bool PopupManager::ExistsInQueue(const std::string& contentType) const {
    return std::any_of(_waitStackQueue.begin(), _waitStackQueue.end(), [&](const auto& info) {
        return info->Params && info->Params->ContentType == contentType;
    });
}

// ---- The gate ----------------------------------------------------------------------------------

bool PopupManager::IsBlacklisted(const std::shared_ptr<PopupParams>& params) const {
    // Missing information does not block: null parameters, no panel manager, no active panel and a
    // panel without a list all count as not blacklisted.
    if (!params) return false;
    ::PanelManager* panels = Nav::Panel();
    ContentBase* panel = panels ? panels->ActiveView.Get() : nullptr;
    if (!panel) return false;
    const std::string& panelType = panel->ContentType;
    if (!_panelBlackListDictionary.ContainsKey(panelType)) return false;
    return Contains(_panelBlackListDictionary.At(panelType).List, params->ContentType);
}

// The tests run in order. A force-shown front passes if the master switch is on, even before the
// showing popup is examined. Then a showing popup that the current panel blacklists blocks the
// line. An empty line gives the state of the switch, and any other front must also be off the
// blacklist. For example, with the switch on and a blacklisted front without ForceShow, both forms
// return false, but ShouldOpen(true) also waits for the next panel.
bool PopupManager::ShouldOpen(bool shouldRegisterForPanelOpen) {
    const bool open = _shouldOpenPopup;
    const std::shared_ptr<ViewInfo> front = _waitStackQueue.PeekStack();
    if (open && front && front->Params && front->Params->ForceShow) return true;
    if (ContentBase* active = ActiveView.Get();
        active && IsBlacklisted(std::make_shared<PopupParams>(active->ContentType))) {
        if (shouldRegisterForPanelOpen) RegisterForPanelOpen();
        return false;
    }
    if (!front) return open;
    const bool blacklisted = IsBlacklisted(front->Params);
    if (!shouldRegisterForPanelOpen || !blacklisted) return open && !blacklisted;
    RegisterForPanelOpen();
    return false;
}

// Each registration listens once more; each panel opening removes one listener. The line stops
// until then.
void PopupManager::RegisterForPanelOpen() {
    if (::PanelManager* panels = Nav::Panel()) {
        panels->Opening.Subscribe(this, &PopupManager::PanelOnOpened);
        _panelWaitManager = panels;
    }
    // ShouldOpen(true) calls this from inside the routine's loop. A routine left running would
    // come round again each frame and add another subscription every time.
    if (!_openFromQueueCoroutine.empty() && CoroutineController::IsCoroutineRunning(_openFromQueueCoroutine))
        CoroutineController::StopCoroutine(_openFromQueueCoroutine);
}

void PopupManager::PanelOnOpened(std::string /*contentType*/) {
    if (::PanelManager* panels = _panelWaitManager.Get())
        panels->Opening.Unsubscribe(this, &PopupManager::PanelOnOpened);
    StartOpenFromQueue(false);
}

void PopupManager::OnAllPanelAnimationsFinished(bool /*isSkipped*/) {
    if (auto* handler = dynamic_cast<IPanelAnimationsHandler*>(_animationsPanel.Get()))
        handler->AllAnimationsFinished().Unsubscribe(this, &PopupManager::OnAllPanelAnimationsFinished);
    _animationsPanel = nullptr;
    // True skips the animation test, since the animations waited for have just ended.
    StartOpenFromQueue(true);
}

// ---- The line-processing routine ---------------------------------------------------------------

// Every start shares the routine's generated key and replaces the one still running.
void PopupManager::StartOpenFromQueue(bool skipAnimations) {
    Routine routine = OpenFromQueue(skipAnimations);
    // The key is read before the routine is moved away, and kept so that the routine can later be
    // found and stopped.
    _openFromQueueCoroutine = routine.OwnerClass() + routine.Definition();
    CoroutineController::StartCoroutine(std::move(routine), true);
}

Routine PopupManager::OpenFromQueue(bool skipAnimations) {
    while (true) {
        // The gate is asked before the wait and its answer used after it. A closed gate is thus
        // retried frame by frame, and even an open one holds the popup until the end of the frame,
        // so requests registered together are in the line before one is taken.
        const bool canOpen = ShouldOpen(true);
        co_yield WaitForEndOfFrame{};
        if (canOpen) break;
    }
    if (ActiveView) co_return;  // the next attempt comes when it closes
    if (!skipAnimations) {
        ::PanelManager* panels = Nav::Panel();
        PanelView* panel = panels ? panels->ActivePanelView() : nullptr;
        auto* handler = dynamic_cast<IPanelAnimationsHandler*>(panel);
        // No panel, or a panel without this interface, gives a null handler and does not hold the
        // line.
        if (handler && !handler->IsAnimationsFinished()) {
            handler->AllAnimationsFinished().Subscribe(this, &PopupManager::OnAllPanelAnimationsFinished);
            _animationsPanel = panel;
            co_return;
        }
    }
    // The line can be empty here, because every close starts the routine whether or not anything
    // waits, and EmptyQueue may run during the wait above.
    if (!IsQueueStackEmpty()) {
        std::shared_ptr<ViewInfo> info = _waitStackQueue.Pop();
        if (info->Restore)
            Restore(info);
        else
            Open(info->Params);
    }
    // Only when nothing shows: the last popup of the line opening is not "all closed".
    if (IsQueueStackEmpty() && !ActiveView) AllPopupsClosed.Raise();
}

// ---- Opening and closing -----------------------------------------------------------------------

PopupView* PopupManager::Open(std::shared_ptr<PopupParams> params) {
    // Null covers three failures: Initialize gives no view, the active view is no popup, or
    // OpenPopup returns false. The request has already left the line by then and is not put back.
    if (!Initialize(params)) return nullptr;
    PopupView* view = ActivePopupView();
    if (!view) return nullptr;
    // Stamped before the view opens, so that the view finds the order in its parameters.
    params->SortingOrder = CurrentOrder();
    return view->OpenPopup(std::move(params)) ? view : nullptr;
}

PopupView* PopupManager::Restore(const std::shared_ptr<ViewInfo>& info) {
    if (!Initialize(info->Params)) return nullptr;
    PopupView* view = ActivePopupView();
    if (!view) return nullptr;
    // This object was taken from the view when the restore was requested, so its order is stamped
    // afresh and RestorePopup receives only the arguments.
    info->Params->SortingOrder = CurrentOrder();
    return view->RestorePopup(info->RestoreArgs) ? view : nullptr;
}

PopupView* PopupManager::Open(const std::string& contentType, NavigationType navigationType) {
    return Open(std::make_shared<PopupParams>(contentType, navigationType));
}

void PopupManager::Close(const std::string& contentType) {
    if (ActiveView && !CompareActiveContentType(contentType)) {
        Log.Warning("Popup is NOT active: " + contentType, "Close");
        return;
    }
    Close();
}

void PopupManager::Close() {
    if (Log.Passes(DebugLevels::Debug)) Log.Debug("Closing...", "Close");
    ContentManagerBase::Close();
    if (PopupView* view = ActivePopupView()) {
        Log.Warning("Closing active view...", "Close");
        view->ClosePopup();
    }
}

void PopupManager::CloseNow(const std::string& contentType) {
    if (ActiveView && !CompareActiveContentType(contentType)) {
        Log.Warning("Popup is NOT active: " + contentType, "CloseNow");
        return;
    }
    CloseNow();
}

void PopupManager::CloseNow() {
    if (Log.Passes(DebugLevels::Debug)) Log.Debug("Closing Now!", "CloseNow");
    ContentManagerBase::Close();
    if (PopupView* view = ActivePopupView()) {
        Log.Warning("Closing active view Now!", "Close");
        view->ClosePopupNow();
    }
}

void PopupManager::CloseButtonClicked() {
    PopupView* view = ActivePopupView();
    if (!view) {
        Log.Error("ActivePopupView is NULL!", "CloseButtonClicked");
        return;
    }
    view->CloseButtonClicked();
}

PopupView* PopupManager::GetPopupView(const std::string& contentType) {
    return dynamic_cast<PopupView*>(Definitions().At(contentType).Get());
}

void PopupManager::ContentClosed(bool isSuccess) {
    ContentManagerBase::ContentClosed(isSuccess);
    ObjectPtr<PopupManager> self(this);
    // The line is restarted after a fixed update, not inside the closing call. The manager may be
    // destroyed by then, so the handle is tested first.
    CoroutineController::DoAfterFixedUpdate([self] {
        if (PopupManager* manager = self.Get()) manager->StartOpenFromQueue(false);
    });
}
