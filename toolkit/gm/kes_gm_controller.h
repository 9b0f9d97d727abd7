// The GM controller the first scene holds; it changes nothing of the base.
#pragma once

#include "toolkit/gm/kes_gm_controller_base.h"

class KesGmController final : public KesGmControllerBase {
public:
    using KesGmControllerBase::KesGmControllerBase;

protected:
    void OnAwake() override { KesGmControllerBase::OnAwake(); }
    void OnApplicationPause(bool paused) override { KesGmControllerBase::OnApplicationPause(paused); }
    void OnApplicationFocus(bool focused) override { KesGmControllerBase::OnApplicationFocus(focused); }
    void OnQualitySettingsApplied(int qualitySetting) override {
        KesGmControllerBase::OnQualitySettingsApplied(qualitySetting);
    }
};
