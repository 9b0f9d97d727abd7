// The static start-up hooks of the layers above the engine: the player runs them once, after
// its first scene has loaded (the common overlays controller, the social SDK bootstrap and the
// debug options' registration).
#pragma once

// Later calls do nothing.
void RunStartupHooks();
