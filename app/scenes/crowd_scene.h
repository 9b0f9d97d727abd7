// A crowd of 40 standing ragdoll figures (440 capsules) on a disc field under a gradient sky,
// lit by a low sun, with a fountain of soft particles and a comet trail: what the renderer's
// benchmark, its GL tests and the screenshots look at for shadows, instancing and effects.
#pragma once

#include "platform/core/game_object.h"
#include "platform/core/object.h"

inline constexpr int kCrowdSize = 40;

struct CrowdScene {
    ObjectPtr<GameObject> camera;
    ObjectPtr<GameObject> sun;
    ObjectPtr<GameObject> field;
};

// Builds the scene in the current engine; `characters` figures stand in rings on the field.
CrowdScene BuildCrowdScene(int characters = kCrowdSize);
