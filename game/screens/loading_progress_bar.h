// The loading panel's bar: it fills as the boot gets on (stats loaded, the GM client asking,
// answered, ready, the game started), smoothly on real time.
#pragma once

#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/ui/ui.h"

struct LoadingProgressBarDefinition {
    Image* fill = nullptr;  // a filled image
    Text* status = nullptr;
};

class LoadingProgressBar final : public Behaviour {
public:
    using Definition = LoadingProgressBarDefinition;
    explicit LoadingProgressBar(const Definition& d = {}) : _fill(d.fill), _status(d.status) {}

    // How far the boot has come, 0 .. 1.
    float BootProgress() const;
    float Shown() const { return _shown; }

protected:
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    ObjectPtr<Image> _fill;
    ObjectPtr<Text> _status;
    float _shown = 0;
    int _shownPercent = -1;
    bool _gameInitialized = false;

    void Show();
    void OnGameInitialized(bool initialized) { _gameInitialized = initialized; }
};
