/*
 * Runs three start-up calls in a fixed order; the flag is set before them, so nested calls return
 * too.
 */
#include "app/startup_hooks.h"

#include "debug/debug_options.h"
#include "game/screens/common_ui_controller.h"
#include "toolkit/social/kes_facebook_controller.h"

void RunStartupHooks() {
    static bool ran = false;
    if (ran) return;
    ran = true;
    CommonUiController::Initialize();
    KesFacebookController::Initialize();
    DebugOptions::OnStartup();
}
