// The popup layer: one popup at a time, the others waiting in one line (Stack entries before
// Queue entries), held back by the active panel's blacklist, a master switch and the panel's
// own animations. Restores show a popup again with the parameters of its last opening.
#pragma once

#include <any>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "toolkit/navigation/content_manager_base.h"
#include "toolkit/navigation/popup_params.h"
#include "toolkit/navigation/popup_view.h"
#include "toolkit/navigation/stack_queue.h"

class PanelManager;
class PanelView;

class PopupManager : public ContentManagerBase {
public:
    // One waiting request.
    class ViewInfo {
    public:
        std::shared_ptr<PopupParams> Params;
        bool Restore = false;
        std::any RestoreArgs;

    private:
        friend class PopupManager;
        ViewInfo() = default;
    };
    struct ListContainer {
        ListContainer() = default;
        explicit ListContainer(std::vector<std::string> list) : List(std::move(list)) {}
        std::vector<std::string> List;
        bool operator==(const ListContainer&) const = default;
    };
    using PanelBlackListDictionary = SerializableDictionary<std::string, ListContainer>;

    static constexpr int kSortingOrderOffset = 5;

    // Raised when a request enters the line.
    Event<> IncomingPopupScreen;
    // Raised when the line is found empty while no popup is showing.
    Event<> AllPopupsClosed;

    PopupView* ActivePopupView() const { return dynamic_cast<PopupView*>(ActiveView.Get()); }
    int CurrentOrder() const { return _parentOrder + kSortingOrderOffset; }
    bool IsQueueStackEmpty() const { return _waitStackQueue.Count() == 0; }

    // Master switch: while off, no waiting popup opens.
    bool ShouldOpenPopup() const { return _shouldOpenPopup; }
    void SetShouldOpenPopup(bool open) { _shouldOpenPopup = open; }

    // Scene configuration.
    const std::vector<std::string>& PopupsWithTransparentBackground() const {
        return _popupsWithTransparentBackground;
    }
    void SetPopupsWithTransparentBackground(std::vector<std::string> contentTypes) {
        _popupsWithTransparentBackground = std::move(contentTypes);
    }
    // The popups that must not open over the panel.
    void SetPanelBlackList(const std::string& panelContentType, std::vector<std::string> popupContentTypes) {
        _panelBlackListDictionary[panelContentType] = ListContainer(std::move(popupContentTypes));
    }
    void SetNoDuplicateList(std::vector<std::string> contentTypes) {
        _noDuplicateList = ListContainer(std::move(contentTypes));
    }

    void Register(const std::string& contentType, NavigationType navigationType = NavigationType::Stack);
    // Puts the request into the line and processes the line.
    void Register(std::shared_ptr<PopupParams> params);
    // Puts a restore at the front of the line; false (error logged) for a popup never opened.
    // Throws std::out_of_range for an undefined type.
    bool Restore(const std::string& contentType, std::any restoreArgs = {});
    // Opens at once, bypassing the line, the gate and the duplicate test.
    PopupView* Open(const std::string& contentType, NavigationType navigationType = NavigationType::Stack);
    // Closes the active popup when it has that type or when none is active.
    void Close(const std::string& contentType);
    void Close() override;
    void CloseNow(const std::string& contentType);
    void CloseNow();
    void CloseButtonClicked();
    // Throws std::out_of_range for an undefined type; null when the definition is no popup.
    PopupView* GetPopupView(const std::string& contentType);
    void EmptyQueue() { _waitStackQueue.Clear(); }
    bool ExistsInQueue(const std::string& contentType) const;
    // The gate; with shouldRegisterForPanelOpen a blacklisted front waits for the next panel.
    bool ShouldOpen(bool shouldRegisterForPanelOpen = false);

    KesLog Log{"PopupManager", DebugLevels::Info};

protected:
    void Start() override;
    void OnDestroy() override;
    void ContentClosed(bool isSuccess) override;

private:
    std::vector<std::string> _popupsWithTransparentBackground;
    PanelBlackListDictionary _panelBlackListDictionary;
    ListContainer _noDuplicateList;
    StackQueue<std::shared_ptr<ViewInfo>> _waitStackQueue;
    std::string _openFromQueueCoroutine;  // the generated key of the line-processing routine
    int _parentOrder = 0;
    bool _shouldOpenPopup = true;
    ObjectPtr<::PanelManager> _panelWaitManager;  // whose Opening the panel waits listen to
    ObjectPtr<PanelView> _animationsPanel;        // whose animations the line waits for

    std::shared_ptr<ViewInfo> CreateOpenInfo(std::shared_ptr<PopupParams> params);
    std::shared_ptr<ViewInfo> CreateRestoreInfo(const std::string& contentType, std::any restoreArgs);
    bool IsBlacklisted(const std::shared_ptr<PopupParams>& params) const;
    void RegisterForPanelOpen();
    void PanelOnOpened(std::string contentType);
    void OnAllPanelAnimationsFinished(bool isSkipped);
    void StartOpenFromQueue(bool skipAnimations);
    Routine OpenFromQueue(bool skipAnimations);
    PopupView* Open(std::shared_ptr<PopupParams> params);
    PopupView* Restore(const std::shared_ptr<ViewInfo>& info);
};
