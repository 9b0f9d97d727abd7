// A popup that prepares its content before it shows: hidden while the preparation routine runs,
// with a loading overlay if asked, and closed by a watcher once the time limit has passed.
// Concrete views override InitializeContent and may override CheckRequiredConditions.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/core/routine.h"
#include "toolkit/navigation/async_popup_params.h"
#include "toolkit/navigation/popup_view.h"
#include "toolkit/utils/date_time.h"
#include "toolkit/utils/kes_log.h"

class AsyncPopupView : public PopupView {
public:
    static constexpr float kWatcherPollSeconds = 0.1f;

    bool OpenPopup(std::shared_ptr<PopupParams> params) override;
    void ClosePopup() override;
    void OnOpened() override;
    // Ignored until the popup has finished opening.
    void CloseButtonClicked() override;

    bool ContentInitialized() const { return _contentInitialized; }
    bool PopupOpened() const { return _popupOpened; }

protected:
    // Null when the caller gave plain popup parameters. False refuses the opening.
    virtual bool CheckRequiredConditions(std::shared_ptr<AsyncPopupParams> params);
    // The preparation; ends when the content is ready.
    virtual Routine InitializeContent();

    const std::shared_ptr<AsyncPopupParams>& CurrentPopupParams() const { return _popupParams; }
    void OnDestroy() override;

private:
    std::string _contentInitializationCoroutine;  // generated keys of the two routines
    std::string _waitTimerCoroutine;
    bool _preparing = false;  // this view's preparation is in the scheduler
    bool _watching = false;   // this view's watcher is in the scheduler (its key may be refused)
    uint64_t _opening = 0;    // counts openings, so a late report of an older run is ignored
    std::shared_ptr<AsyncPopupParams> _popupParams;
    bool _contentInitialized = false;
    bool _popupOpened = false;
    DateTime _toBeClosedAt;
    KesLog _log{"AsyncPopupView", DebugLevels::Info};

    Routine WaitTimer();
    void StartRoutines();
    void OnContentInitialized(bool isStopped);
    void OnLoadingOverlayClosed(std::string contentType);
    void ShowPopup();
    void StopRoutines();
};
