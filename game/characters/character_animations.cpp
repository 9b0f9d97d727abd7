/*
 * Builds in code the clips and state graphs that move a character's bones: one controller for
 * idling and one for getting up after a fall. Poses are written in Euler degrees, PoseClip bakes
 * them into a function of time, and Idles and StandUps wrap the clips in named states. Transitions
 * then pick a state by the number in "NextAnim", so state names, their numbers and the counts in
 * CharacterAnimations must stay in step.
 */
#include "game/characters/character_animations.h"

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "game/characters/ragdoll_controller.h"
#include "platform/core/game_object.h"
#include "platform/core/transform.h"

namespace {

using Bone = RagdollBone;

// A pose: the pelvis's place under the root and each bone's turn (Euler degrees, local).
struct BodyPose {
    // A pose that sets no place of its own keeps the pelvis at standing height, 1 unit above the
    // root.
    Vector3 pelvis{0, 1.0f, 0};
    std::array<Vector3, kRagdollBoneCount> turn{};

    Vector3& operator[](Bone b) { return turn[static_cast<size_t>(b)]; }
    // Changes this pose and returns a reference to it for chaining. A chain that begins on a
    // temporary such as Stand() must end in a copy; a reference to it would dangle after the
    // statement.
    BodyPose& With(Bone b, Vector3 degrees) {
        (*this)[b] = degrees;
        return *this;
    }
    BodyPose& Arms(Vector3 upper, Vector3 lower) {  // mirrored: z turns the arms outwards
        // The values are the right arm's; the left keeps x and takes y and z with the opposite
        // sign. An upper turn of {0, 0, 35} gives 35 on the right and -35 on the left, while a
        // turn about x swings both arms the same way.
        return With(Bone::UpperArmLeft, {upper.x, -upper.y, -upper.z})
            .With(Bone::UpperArmRight, upper)
            .With(Bone::LowerArmLeft, {lower.x, -lower.y, -lower.z})
            .With(Bone::LowerArmRight, lower);
    }
    // The thighs are mirrored like the arms, but both shins get the same turn, so a y or z value
    // in `lower` would tilt them to the same side.
    BodyPose& Legs(Vector3 upper, Vector3 lower) {
        return With(Bone::UpperLegLeft, {upper.x, -upper.y, -upper.z})
            .With(Bone::UpperLegRight, upper)
            .With(Bone::LowerLegLeft, lower)
            .With(Bone::LowerLegRight, lower);
    }
    BodyPose& At(Vector3 pelvisPosition) {
        pelvis = pelvisPosition;
        return *this;
    }
};

BodyPose Stand() { return BodyPose{}.Arms({0, 0, 6}, {-10, 0, 0}); }
// The pelvis carries the other bones, so turning it by -90 about x lays the whole body down with
// the feet towards +z. OnFront turns it by 90, which puts the feet towards -z.
BodyPose OnBack() {
    return BodyPose{}
        .At({0, 0.15f, 0})
        .With(Bone::Pelvis, {-90, 0, 0})
        .With(Bone::Head, {-10, 0, 0})
        .Arms({0, 0, 35}, {-15, 0, 0})
        .Legs({0, 0, 8}, {5, 0, 0});
}
BodyPose OnFront() {
    return BodyPose{}
        .At({0, 0.15f, 0})
        .With(Bone::Pelvis, {90, 0, 0})
        .With(Bone::Head, {-25, 0, 0})
        .Arms({0, 0, 20}, {-10, 0, 0})
        .Legs({0, 0, 6}, {0, 0, 0});
}

struct PoseKey {
    float time;
    BodyPose pose;
};

// Eases in and out with no speed at either end: 0.25 gives about 0.16, 0.5 gives 0.5. Values
// outside 0..1 are held at the ends.
float Smooth(float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

// A clip through the keys (eased between each pair). `travel` is how far the figure ends up
// from where it started, carried by root motion: the root curve is scaled up for the
// controller's half-strength horizontal root motion, and the poses are corrected so the pelvis
// follows the keys in the world. `turn` is the root's turn over the clip, in degrees.
ClipPtr PoseClip(std::string name, std::vector<PoseKey> keys, Vector3 travel = {0, 0, 0}, float turn = 0) {
    struct Key {
        float time;
        Vector3 pelvis;
        std::array<Quaternion, kRagdollBoneCount> rotation;
    };
    // Turns become quaternions once here, so sampling only blends them. The sampling function
    // shares ownership of the keys and keeps them alive. Blending takes the shorter way round, so
    // neighbouring keys should turn a bone by less than 180 degrees.
    auto baked = std::make_shared<std::vector<Key>>();
    for (const PoseKey& k : keys) {
        Key b{k.time, k.pose.pelvis, {}};
        for (size_t i = 0; i < kRagdollBoneCount; ++i) b.rotation[i] = Quaternions::Euler(k.pose.turn[i]);
        baked->push_back(b);
    }
    // The last key sets the length, so `keys` must not be empty and its times must rise.
    const float length = keys.back().time;
    const float strength = RagdollController::kHorizontalRootMotion;
    // With a strength of 0.5, a travel of 0.75 along z becomes 1.5 on the root curve, and the
    // controller brings it back to 0.75. Height is not scaled.
    const Vector3 rootTravel{travel.x / strength, travel.y, travel.z / strength};

    auto clip = std::make_shared<AnimationClip>();
    clip->name = std::move(name);
    clip->length = length;
    clip->loop = false;
    clip->sample = [baked, travel, length](Transform& root, float time) {
        const auto* rig = root.gameObject().GetComponent<CharacterBones>();
        if (!rig) return;
        const std::vector<Key>& k = *baked;
        // Finds the pair of keys around `time`, stopping at the last pair. With keys at 0, 1.5 and
        // 3, a time of 2.25 picks the second pair and is halfway through it, so u is 0.5.
        size_t i = 0;
        while (i + 2 < k.size() && time >= k[i + 1].time) ++i;
        const Key& a = k[i];
        const Key& b = k[std::min(i + 1, k.size() - 1)];
        const float span = b.time - a.time;
        // A span of 0, from a single key or two keys at one time, would divide by zero; the later
        // key is taken whole instead.
        const float u = span > 0 ? Smooth((time - a.time) / span) : 1.0f;
        // The part of the travel the root has already made. It is taken off the pelvis, which
        // would otherwise move twice, once with the root and once by its keys.
        const Vector3 carried = travel * Smooth(time / length);
        if (Transform* pelvis = rig->Bones[0].Get())
            pelvis->SetLocalPosition(glm::mix(a.pelvis, b.pelvis, u) - carried);
        for (size_t bone = 0; bone < kRagdollBoneCount; ++bone)
            if (Transform* t = rig->Bones[bone].Get())
                t->SetLocalRotation(glm::slerp(a.rotation[bone], b.rotation[bone], u));
    };
    // The root curves are set only for clips that move or turn the root; the others leave them
    // empty.
    if (glm::length(travel) > 0)
        clip->rootPosition = [rootTravel, length](float time) { return rootTravel * Smooth(time / length); };
    if (turn != 0)
        clip->rootRotation = [turn, length](float time) {
            return Quaternions::AngleAxis(turn * Smooth(time / length), Vectors::Up);
        };
    return clip;
}

// Idles start and end standing, so one follows another without a jump.
std::vector<AnimatorState> Idles() {
    BodyPose breatheIn = Stand()
                             .At({0, 0.985f, 0})
                             .With(Bone::Spine, {5, 0, 2})
                             .With(Bone::Head, {-4, 0, -2})
                             .Arms({0, 0, 12}, {-14, 0, 0});
    BodyPose lookLeft = Stand().With(Bone::Spine, {0, 15, 0}).With(Bone::Head, {0, 35, 0});
    BodyPose lookRight = Stand().With(Bone::Spine, {0, -15, 0}).With(Bone::Head, {0, -35, -5});
    BodyPose armUp = Stand().With(Bone::UpperArmRight, {0, 0, 155}).With(Bone::Spine, {0, 0, -5});
    // Both wave poses copy the raised arm and change only the forearm, which swings between 30 and
    // -20 degrees.
    BodyPose waveOut = armUp;
    waveOut.With(Bone::LowerArmRight, {0, 0, 30});
    BodyPose waveIn = armUp;
    waveIn.With(Bone::LowerArmRight, {0, 0, -20});
    BodyPose reachUp = Stand()
                           .At({0, 1.02f, 0})
                           .With(Bone::Spine, {-6, 0, 0})
                           .With(Bone::Head, {-15, 0, 0})
                           .Arms({0, 0, 165}, {0, 0, -10});
    BodyPose leanLeft =
        Stand().With(Bone::Spine, {0, 0, 12}).With(Bone::Head, {0, 0, -6}).Arms({0, 0, 160}, {0, 0, -20});
    // AddIdleTransitions builds these state names from numbers, so they must run on from "Idle0"
    // without a gap and match kIdleCount. "LookAround" turns the root by 25 degrees and "Wave" by
    // -25, so one of each cancels out.
    return {
        {"Idle0", PoseClip("Breathe", {{0, Stand()}, {1.5f, breatheIn}, {3.0f, Stand()}})},
        {"Idle1",
         PoseClip("LookAround",
                  {{0, Stand()}, {0.8f, lookLeft}, {1.6f, Stand()}, {2.4f, lookRight}, {3.2f, Stand()}}, {},
                  25)},
        {"Idle2", PoseClip("Wave",
                           {{0, Stand()},
                            {0.5f, armUp},
                            {0.8f, waveOut},
                            {1.1f, waveIn},
                            {1.4f, waveOut},
                            {1.7f, waveIn},
                            {2.0f, waveOut},
                            {2.4f, armUp},
                            {3.0f, Stand()}},
                           {}, -25)},
        {"Idle3",
         PoseClip("Stretch",
                  {{0, Stand()}, {0.9f, reachUp}, {1.6f, leanLeft}, {2.3f, reachUp}, {3.4f, Stand()}})},
    };
}

// The places in these poses are measured from where the root was when the clip began. Every clip's
// last pose must lie as far along z as the travel passed to PoseClip, or the pelvis ends beside
// the root and jumps when the idle starts.
std::vector<AnimatorState> StandUps() {
    // From the back: sit up, squat over the feet, rise.
    BodyPose sit = Stand()
                       .At({0, 0.16f, 0})
                       .With(Bone::Pelvis, {-5, 0, 0})
                       .With(Bone::Spine, {15, 0, 0})
                       .With(Bone::Head, {10, 0, 0})
                       .Arms({25, 0, 15}, {0, 0, 0})
                       .Legs({-88, 0, 6}, {0, 0, 0});
    // The feet lie ahead of a figure on its back, so the pelvis moves forward over them while it
    // rises: 0.45 here, then 0.6 and 0.75.
    BodyPose squat = Stand()
                         .At({0, 0.5f, 0.45f})
                         .With(Bone::Spine, {40, 0, 0})
                         .With(Bone::Head, {-15, 0, 0})
                         .Arms({-70, 0, 10}, {-10, 0, 0})
                         .Legs({-110, 0, 8}, {125, 0, 0});
    BodyPose rising = Stand()
                          .At({0, 0.8f, 0.6f})
                          .With(Bone::Spine, {20, 0, 0})
                          .Arms({-20, 0, 8}, {-10, 0, 0})
                          .Legs({-45, 0, 4}, {60, 0, 0});
    // At the end PoseClip takes the travel of 0.75 off this 0.75, which leaves the pelvis right
    // above the root, as in Stand().
    BodyPose backUp = Stand().At({0, 1.0f, 0.75f});

    // From the front: push up, kneel, lunge, rise.
    BodyPose pushUp = Stand()
                          .At({0, 0.35f, 0})
                          .With(Bone::Pelvis, {70, 0, 0})
                          .With(Bone::Head, {-30, 0, 0})
                          .Arms({-70, 0, 10}, {0, 0, 0})
                          .Legs({0, 0, 4}, {0, 0, 0});
    BodyPose kneel = Stand()
                         .At({0, 0.55f, -0.3f})
                         .With(Bone::Spine, {15, 0, 0})
                         .Arms({-20, 0, 8}, {-20, 0, 0})
                         .Legs({0, 0, 4}, {90, 0, 0});
    // The legs differ here, so each bone is set by itself and the left side's signs are written
    // out by hand.
    BodyPose lunge = Stand()
                         .At({0, 0.7f, -0.2f})
                         .With(Bone::Spine, {20, 0, 0})
                         .Arms({-10, 0, 8}, {-15, 0, 0})
                         .With(Bone::UpperLegLeft, {-85, 0, -5})
                         .With(Bone::LowerLegLeft, {85, 0, 0})
                         .With(Bone::UpperLegRight, {-5, 0, 5})
                         .With(Bone::LowerLegRight, {95, 0, 0});
    BodyPose frontUp = Stand().At({0, 1.0f, -0.2f});

    // A kip-up: roll back, spring, land in a crouch.
    BodyPose tuck = Stand()
                        .At({0, 0.25f, 0})
                        .With(Bone::Pelvis, {-120, 0, 0})
                        .Arms({180, 0, 15}, {-60, 0, 0})
                        .Legs({-120, 0, 5}, {110, 0, 0});
    // From the tuck the pelvis turns from -120 to -15 degrees. That is 105 degrees, below 180, so
    // the blend rolls the body forwards and not the long way round.
    BodyPose spring = Stand()
                          .At({0, 0.95f, 0.25f})
                          .With(Bone::Pelvis, {-15, 0, 0})
                          .With(Bone::Spine, {-10, 0, 0})
                          .Arms({0, 0, 120}, {-20, 0, 0})
                          .Legs({-40, 0, 6}, {70, 0, 0});
    BodyPose land = Stand()
                        .At({0, 0.6f, 0.35f})
                        .With(Bone::Spine, {30, 0, 0})
                        .Arms({-40, 0, 20}, {-20, 0, 0})
                        .Legs({-95, 0, 8}, {110, 0, 0});
    BodyPose kipUp = Stand().At({0, 1.0f, 0.35f});

    // "StandUp2" begins on the front and the other two on the back, so the number put in
    // "NextAnim" has to suit the side the figure lies on. "Lying" repeats one pose to get a clip
    // half a second long.
    return {
        {CharacterAnimations::kLying, PoseClip("Lying", {{0, OnBack()}, {0.5f, OnBack()}})},
        {"StandUp1", PoseClip("StandUpFromBack",
                              {{0, OnBack()}, {0.5f, sit}, {1.1f, squat}, {1.7f, rising}, {2.2f, backUp}},
                              {0, 0, 0.75f})},
        {"StandUp2", PoseClip("StandUpFromFront",
                              {{0, OnFront()}, {0.6f, pushUp}, {1.2f, kneel}, {1.8f, lunge}, {2.4f, frontUp}},
                              {0, 0, -0.2f})},
        {"StandUp3",
         PoseClip("KipUp", {{0, OnBack()}, {0.35f, tuck}, {0.75f, spring}, {1.05f, land}, {1.7f, kipUp}},
                  {0, 0, 0.35f})},
    };
}

// The transitions below refer to these parameters by name, and AnimationController sets "NextAnim"
// by the hash of the same text.
std::vector<AnimatorParameter> Parameters() {
    return {{"NextAnim", AnimatorParameterType::Int, 0}, {"StandUp", AnimatorParameterType::Trigger, 0}};
}

// Each idle plays to its end, then the one "NextAnim" names, or itself again; `entry` goes to
// the named one at once.
void AddIdleTransitions(AnimatorController& c, const std::string& entry = {}) {
    using Kind = AnimatorCondition::Kind;
    if (!entry.empty()) {
        for (int to = 0; to < CharacterAnimations::kIdleCount; ++to)
            c.transitions.push_back(
                {entry, "Idle" + std::to_string(to), {{"NextAnim", Kind::Equals, to}}, false});
        // The fallback without a condition stands after the numbered transitions; a "NextAnim"
        // that names no idle, such as -1, leads to "Idle0".
        c.transitions.push_back({entry, "Idle0", {}, false});
    }
    // Every idle gets a transition to every idle, itself included. From "Idle0" with "NextAnim" at
    // 2 the next is "Idle2"; with -1 no number matches and the last line repeats "Idle0".
    for (int from = 0; from < CharacterAnimations::kIdleCount; ++from) {
        const std::string name = "Idle" + std::to_string(from);
        for (int to = 0; to < CharacterAnimations::kIdleCount; ++to)
            c.transitions.push_back(
                {name, "Idle" + std::to_string(to), {{"NextAnim", Kind::Equals, to}}, true});
        c.transitions.push_back({name, name, {}, true});
    }
}

}  // namespace

namespace CharacterAnimations {

ControllerPtr IdleController() {
    // Built on the first call and shared by all callers after it, so a change made to the
    // controller through one figure would reach the others.
    static const ControllerPtr controller = [] {
        auto c = std::make_shared<AnimatorController>();
        c->name = "CharacterIdle";
        c->parameters = Parameters();
        c->states = {{CharacterAnimations::kStand, PoseClip("Stand", {{0, Stand()}})}};
        for (AnimatorState& idle : Idles()) c->states.push_back(std::move(idle));
        AddIdleTransitions(*c, CharacterAnimations::kStand);
        return c;
    }();
    return controller;
}

// "StandUp" sends any state back to lying (and is used up there); lying rises by the
// stand-up "NextAnim" names; a stand-up ends in the idle of the same number.
ControllerPtr RecoveryController() {
    static const ControllerPtr controller = [] {
        using Kind = AnimatorCondition::Kind;
        auto c = std::make_shared<AnimatorController>();
        c->name = "CharacterRecovery";
        c->parameters = Parameters();
        c->states = StandUps();
        for (AnimatorState& idle : Idles()) c->states.push_back(std::move(idle));
        // The empty source name stands for any state.
        c->transitions.push_back({"", kLying, {{"StandUp", Kind::Trigger, 0}}, false});
        // A trigger that arrives while the figure already lies has its own transition, listed
        // before the stand-ups.
        c->transitions.push_back({kLying, kLying, {{"StandUp", Kind::Trigger, 0}}, false});
        // Stand-ups count from 1, so a "NextAnim" of 0 leaves the figure lying. With 2 it goes
        // from lying to "StandUp2" and then "Idle2", so kStandUpCount must stay below kIdleCount
        // for that idle to exist.
        for (int k = 1; k <= kStandUpCount; ++k) {
            const std::string standUp = "StandUp" + std::to_string(k);
            c->transitions.push_back({kLying, standUp, {{"NextAnim", Kind::Equals, k}}, false});
            c->transitions.push_back({standUp, "Idle" + std::to_string(k), {}, true});
        }
        // No entry state is passed, because the stand-ups already lead into the idles.
        AddIdleTransitions(*c);
        return c;
    }();
    return controller;
}

}  // namespace CharacterAnimations
