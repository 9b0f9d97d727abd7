// The character's procedural animation: the bones the clips pose, the idle controller (four
// idles, the one "NextAnim" names played over and over) and the recovery controller (lying,
// three stand-ups chosen by "NextAnim", sent back to lying by "StandUp", then the idles).
#pragma once

#include <array>

#include "platform/animation/animation.h"
#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/physics/ragdoll_builder.h"

// On the character's root: the ragdoll bones in RagdollBone order, for the clips to pose.
class CharacterBones final : public Component {
public:
    std::array<ObjectPtr<Transform>, kRagdollBoneCount> Bones;
};

namespace CharacterAnimations {
inline constexpr int kIdleCount = 4;            // "Idle0".."Idle3": "NextAnim" 0..3
inline constexpr int kStandUpCount = 3;         // "StandUp1".."StandUp3": "NextAnim" 1..3
inline constexpr const char* kStand = "Stand";  // the idle controller's entry: picks the idle
inline constexpr const char* kLying = "Lying";  // the recovery controller's entry

// Shared assets, made on first use.
ControllerPtr IdleController();
ControllerPtr RecoveryController();
}  // namespace CharacterAnimations
