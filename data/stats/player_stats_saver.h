// The hidden, persistent scene object that writes the dirty stats when the application pauses
// or quits (resuming does nothing). Made by PlayerStats::Initialize.
#pragma once

#include "platform/core/component.h"
#include "platform/core/object.h"

class PlayerStatsSaver : public Behaviour {
public:
    // The live saver, made (on a persistent object) when there is none.
    static PlayerStatsSaver& Ensure();

protected:
    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override;

private:
    static inline ObjectPtr<PlayerStatsSaver> s_instance;
};
