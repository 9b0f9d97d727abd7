// The popup shown when the backend requires a newer client: its button opens the store page.
// It does not close by itself.
#pragma once

#include "toolkit/navigation/popup_view.h"

class UpdateRequiredPopup : public PopupView {
public:
    // Bound to the popup's button.
    void OnOkButtonClicked();
};
