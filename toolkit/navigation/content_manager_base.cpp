/*
 * Keeps the content definitions and carries one view at a time through opening and closing.
 * Initialize announces the opening, makes the view active and listens to its events; the derived
 * manager then opens the view. The view's Opened and Closed events lead back to ContentOpened and
 * ContentClosed, which pass them on with the content type. ActiveView and ActiveParams are set and
 * cleared together.
 */
#include "toolkit/navigation/content_manager_base.h"

#include "toolkit/coroutines/coroutine_controller.h"

// Indexing creates the empty default variation, so definitions can be added to it without a
// warning.
ContentManagerBase::ContentManagerBase() { Variations[DefaultVariation]; }

ContentManagerBase::~ContentManagerBase() = default;

const ContentDefinitionDictionary& ContentManagerBase::Definitions() {
    if (!Variations.ContainsKey(DefaultVariation)) {
        _log.Error(std::string("Variation ") + DefaultVariation +
                       " definitions does not exist. Fallback to Default.",
                   "Definitions");
        // A member is used because the caller receives a reference, which must outlive this call.
        _missingDefault.Clear();
        return _missingDefault;
    }
    return Variations.At(DefaultVariation);
}

void ContentManagerBase::AddDefinition(const std::string& contentType, ContentBase* content,
                                       const std::string& variation) {
    if (!Variations.ContainsKey(variation)) {
        _log.Warning("Variation " + variation + " does not exist. Adding new.", "AddDefinition");
        Variations[variation];
    }
    ContentDefinitionDictionary& definitions = Variations.At(variation);
    // The first definition wins; a duplicate is logged and dropped.
    if (definitions.ContainsKey(contentType)) {
        _log.Error(contentType + " alreadys EXISTS in definitions!", "AddDefinition");
        return;
    }
    definitions.Add(contentType, ObjectPtr<ContentBase>(content));
}

void ContentManagerBase::Start() {
    for (const auto& [contentType, view] : Definitions()) {
        if (!view) continue;
        // Dereferencing gives the view's concrete class, which is why GetDefinition matches the
        // exact class and not a base. Views added after this loop are not in the type dictionary.
        const std::type_index type = typeid(*view.Get());
        if (!_typeDictionary.try_emplace(type, contentType).second)
            _log.Error("A view class is defined under more than one content type: " + contentType, "Start");
    }
}

void ContentManagerBase::OnDestroy() {
    // Views may outlive this manager by a frame; they must not call into it.
    for (const auto& [contentType, view] : Definitions()) {
        if (!view) continue;
        // Covers a view that is still opening or open, whose handlers have not yet been removed by
        // ContentOpened or ContentClosed.
        view->Opened.UnsubscribeAll(this);
        view->Closed.UnsubscribeAll(this);
    }
}

ContentBase* ContentManagerBase::Initialize(std::shared_ptr<ContentParams> params) {
    if (!params) {
        _log.Error("Content Params could NOT be found!", "Initialize");
        return nullptr;
    }
    const ContentDefinitionDictionary& definitions = Definitions();
    if (!definitions.ContainsKey(params->ContentType)) {
        _log.Error("Content Definition could NOT be found!", "Initialize");
        return nullptr;
    }
    ContentBase* view = definitions.At(params->ContentType).Get();
    if (!view) {
        _log.Error("Content Definition could NOT be found!", "Initialize");
        return nullptr;
    }
    // Copied because params is moved into ActiveParams before the last use of the type. All checks
    // come before the first event, so a refused request raises nothing.
    const std::string contentType = params->ContentType;
    Opening.Raise(contentType);
    ActiveParams = std::move(params);
    ActiveView = view;
    ActiveViewChanged.Raise(contentType);
    // Subscribed before the view is returned, so a view that finishes opening inside the caller's
    // open call is still heard.
    view->Opened.Subscribe(this, &ContentManagerBase::ContentOpened);
    view->Closed.Subscribe(this, &ContentManagerBase::ContentClosed);
    return view;
}

void ContentManagerBase::ContentOpened() {
    ContentBase* view = ActiveView.Get();
    if (!view) {
        _log.Error("ActiveView is NULL!", "ContentOpened");
        return;
    }
    // Initialize subscribes on every opening, so this handler serves one opening and then removes
    // itself.
    view->Opened.Unsubscribe(this, &ContentManagerBase::ContentOpened);
    const std::string contentType = ActiveParams ? ActiveParams->ContentType : view->ContentType;
    Opened.Raise(contentType);
    _log.Info("Content Opened: " + contentType, "ContentOpened");
}

void ContentManagerBase::ContentClosed(bool /*isSuccess*/) {
    ContentBase* view = ActiveView.Get();
    if (!view) {
        _log.Error("ActiveView is NULL!", "ContentClosed");
        return;
    }
    // The type must be read before the active parameters are cleared below.
    const std::string contentType = ActiveParams ? ActiveParams->ContentType : view->ContentType;
    view->Closed.Unsubscribe(this, &ContentManagerBase::ContentClosed);
    // Cleared before Closed is raised, so a listener sees no active view and can open the next
    // content from its handler.
    ActiveView = nullptr;
    ActiveParams = nullptr;
    Closed.Raise(contentType);
}

// Only announces the closing; hiding the view is up to the derived manager, as
// OverlayManager::Close does.
void ContentManagerBase::Close() {
    if (ContentBase* view = ActiveView.Get()) Closing.Raise(view->ContentType);
}

void ContentManagerBase::CloseAndDo(std::function<void()> onClosed) {
    if (!ActiveView) {
        if (onClosed) onClosed();
        return;
    }
    if (onClosed) _doAfterCloseAction = std::move(onClosed);
    // Subscribed before Close because the view may finish closing within that call.
    Closed.Subscribe(this, &ContentManagerBase::OnPreviousContentClosed);
    Close();
}

void ContentManagerBase::OnPreviousContentClosed(std::string /*contentType*/) {
    Closed.Unsubscribe(this, &ContentManagerBase::OnPreviousContentClosed);
    // The action runs later, when this manager may already be destroyed, so the lambda holds an
    // object pointer and checks it.
    ObjectPtr<ContentManagerBase> self(this);
    CoroutineController::DoAfterFixedUpdate([self] {
        ContentManagerBase* manager = self.Get();
        if (!manager || !manager->_doAfterCloseAction) return;
        // Taken out and cleared before it runs, so the action can itself call CloseAndDo and store
        // a new one.
        auto action = std::move(manager->_doAfterCloseAction);
        manager->_doAfterCloseAction = nullptr;
        action();
    });
}

bool ContentManagerBase::CompareActiveContentType(const std::string& contentType) const {
    const ContentBase* view = ActiveView.Get();
    return view && view->ContentType == contentType;
}
