// Particle systems, trails and the camera rig's noise.
#include <gtest/gtest.h>

#include "platform/animation/camera_rig.h"
#include "platform/animation/tail_bone.h"
#include "platform/render/camera.h"
#include "platform/render/effects.h"
#include "support/engine_fixture.h"

// Runs particle systems, trails, camera noise and tail bones for a known number of frames and
// compares the result with numbers worked out by hand. Frames last an eighth of a second, so a
// rate of 8 per second means one particle a step, and changing kFrame would upset the expected
// counts. The last two tests leave engine.Step out and call Emit and Simulate on the particle
// system directly, which lets them choose the exact age at which they look.
TEST_F(EngineTest, ParticlesPlayStopAndClear) {
    auto& root = GameObject::Create("Confetti");
    // With a burst of 5 at time 0 and 8 particles a second, the first frame after Play yields 5 +
    // 1 = 6.
    auto& ps = root.AddComponent<ParticleSystem>(
        {.loop = false, .playOnAwake = false, .startLifetime = 1, .rateOverTime = 8, .bursts = {{0, 5}}});
    auto& child = GameObject::Create("Sparks", &root.transform())
                      .AddComponent<ParticleSystem>({.playOnAwake = false, .rateOverTime = 8});
    engine.Step(kFrame);
    EXPECT_EQ(ps.ParticleCount(), 0u);

    ps.Play();
    EXPECT_TRUE(child.IsPlaying()) << "children play too";
    engine.Step(kFrame);
    EXPECT_EQ(ps.ParticleCount(), 6u) << "the burst and one of eight per second";
    ps.Stop();
    // Four frames are half a second, less than the one-second lifetime, so none of the six may
    // have expired yet.
    engine.RunFrames(4, kFrame);
    EXPECT_FALSE(ps.IsPlaying());
    EXPECT_EQ(ps.ParticleCount(), 6u) << "stopped: no more, the living ones live on";
    ps.Clear();
    EXPECT_EQ(ps.ParticleCount(), 0u);
    // The child had been playing too, so Clear on the parent has to reach down the hierarchy.
    EXPECT_EQ(child.ParticleCount(), 0u);
    EXPECT_FALSE(ps.IsAlive());

    ps.Play(false);
    engine.RunFrames(16, kFrame);  // 2 s: every particle of the burst has lived out its second
    // Once the burst is gone, 8 a second with a life of one second keeps at most 8 alive. Burst
    // particles that outlived their second could push the count past that.
    EXPECT_LT(ps.ParticleCount(), 9u);
    for (const Particle& p : ps.Particles()) EXPECT_LT(p.age, 1.0f);
}

TEST_F(EngineTest, TrailColoursRunFromStartAtTheHeadToEndAtTheTail) {
    auto& go = GameObject::Create("Trail");
    auto& trail =
        go.AddComponent<TrailRenderer>({.time = 1, .startColor = Color::Red(), .endColor = Color::Blue()});
    EXPECT_EQ(trail.ColorAt(0), Color::Red());
    EXPECT_EQ(trail.ColorAt(1), Color::Blue());
    // Halfway is the even mix of red and blue, with alpha staying at 1.
    EXPECT_EQ(trail.ColorAt(0.5f), (Color{0.5f, 0, 0.5f, 1}));
    const Color grey{0.5f, 0.5f, 0.5f, 1};
    trail.SetStartColor(grey);
    trail.SetEndColor(grey);
    // The comparison has no tolerance, so blending two equal colours must give back that very
    // colour at 0.3 too, without rounding error.
    for (float along : {0.0f, 0.3f, 1.0f}) EXPECT_EQ(trail.ColorAt(along), grey);

    for (int i = 0; i < 12; ++i) {
        go.transform().SetPosition({static_cast<float>(i), 0, 0});
        engine.Step(kFrame);
    }
    // Twelve steps put the head at x = 0 to 11. Points older than one second drop off, which
    // leaves the latest eight, with the newest at the back.
    EXPECT_EQ(trail.Points().size(), 8u) << "one second of points at eight frames a second";
    EXPECT_EQ(trail.Points().back().position, (Vector3{11, 0, 0}));
}

TEST_F(EngineTest, ZeroNoiseGainGivesAnExactlyStillCamera) {
    auto& rig = GameObject::Create("VirtualCamera");
    rig.transform().SetPositionAndRotation({1, 12, -9}, Quaternions::Euler(50, 10, 0));
    rig.AddComponent<VirtualCamera>();
    auto& noise = rig.AddComponent<CameraNoise>({.amplitudeGain = 3});
    auto& cameraObject = GameObject::Create("Main Camera");
    cameraObject.AddComponent<Camera>();
    // The brain is what carries the virtual camera's pose, noise included, over to this object, so
    // the test reads the position here and not on the rig.
    cameraObject.AddComponent<CameraBrain>();

    std::vector<Vector3> shaken;
    for (int i = 0; i < 4; ++i) {
        engine.Step(kFrame);
        shaken.push_back(cameraObject.transform().Position());
    }
    EXPECT_NE(shaken[1], shaken[2]) << "gain 3 shakes";
    // The shake has to stay a small offset around the rig, not drift away from it.
    EXPECT_LT(glm::length(shaken[2] - rig.transform().Position()), 0.5f);

    noise.SetAmplitudeGain(0);
    for (int i = 0; i < 6; ++i) {
        engine.Step(kFrame);
        // Exact equality from the first frame after the change: no remnant of the shake may fade
        // out over later frames or linger as rounding error.
        EXPECT_EQ(cameraObject.transform().Position(), rig.transform().Position());
        EXPECT_EQ(cameraObject.transform().Rotation(), rig.transform().Rotation());
    }
}

TEST_F(EngineTest, TailBonesLagBehindAMoveByTheBlendAmount) {
    auto& tail = GameObject::Create("Tail");
    Transform* parent = &tail.transform();
    for (int i = 0; i < 3; ++i) {
        auto& bone = GameObject::Create("Bone", parent);
        bone.transform().SetLocalPosition({0, 0, -0.5f});
        // Each bone becomes the parent of the next, so after the loop this points at the tip,
        // which the checks below read.
        parent = &bone.transform();
    }
    auto& animator = tail.AddComponent<TailBoneAnimator>({.blendAmount = 0});
    engine.Step(kFrame);
    // The root carrying the animator is not counted, only the three bones below it.
    EXPECT_EQ(animator.ChainLength(), 3u);
    tail.transform().SetPosition({2, 0, 0});
    engine.Step(kFrame);
    EXPECT_FLOAT_EQ(parent->Position().x, 2.0f) << "blend 0: exactly the animated pose";

    animator.SetBlendAmount(1);
    tail.transform().SetPosition({4, 0, 0});
    engine.Step(kFrame);
    // A rigid chain would put the tip at x = 4 straight away, as the bones are offset along z
    // only. One step after the move from 2 to 4 it must still be short of that.
    EXPECT_LT(parent->Position().x, 3.9f) << "blend 1: the tip trails behind";
    animator.SetBlendAmount(7);
    // The setter clamps: 7 is stored as 1.
    EXPECT_EQ(animator.BlendAmount(), 1.0f);
}

TEST_F(EngineTest, TailBonesSurviveADestroyedBone) {
    auto& tail = GameObject::Create("Tail");
    Transform* parent = &tail.transform();
    std::vector<GameObject*> bones;
    for (int i = 0; i < 3; ++i) {
        bones.push_back(&GameObject::Create("Bone", parent));
        bones.back()->transform().SetLocalPosition({0, 0, -0.5f});
        parent = &bones.back()->transform();
    }
    auto& animator = tail.AddComponent<TailBoneAnimator>({.blendAmount = 1});
    engine.Step(kFrame);
    Destroy(bones[1]);  // takes the chain's tail with it
    engine.Step(kFrame);
    engine.Step(kFrame);
    // Bone 2 hangs under bone 1 and goes with it, so of three links only bone 0 remains. The
    // pointers in bones[1] and bones[2] must not be used from here on.
    EXPECT_EQ(animator.ChainLength(), 1u);
}

TEST_F(EngineTest, ParticlesTakeColourAndSizeOverLifeFromCurvesOrFromTheirEnds) {
    struct Case {
        const char* name;
        ParticleSystemDefinition definition;
        Color atHalf;
        float sizeAtHalf;
    };
    // First case at half life: the colours average to (0.5, 0.5, 1, 0.5), and the size factor is
    // midway between 1 and 0.5, so 2 * 0.75 = 1.5. Second case: 0.5 lies a third of the way from
    // the key at 0.25 to the one at 1, so alpha is 2/3 times the start alpha 0.5. The curve gives
    // 2 there, times start size 2 makes 4.
    const Case cases[] = {
        {"start and end",
         {.startLifetime = 1,
          .startSize = 2,
          .startColor = {1, 1, 1, 1},
          .endColor = {0, 0, 1, 0},
          .endSizeFactor = 0.5f},
         {0.5f, 0.5f, 1, 0.5f},
         1.5f},
        {"gradient and curve",
         {.startLifetime = 1,
          .startSize = 2,
          .startColor = {1, 1, 1, 0.5f},
          .colorOverLifetime = {{{0, Color::White()}, {0.25f, Color::Red()}, {1, Color::Red().WithAlpha(0)}}},
          .sizeOverLifetime = AnimationCurve::Linear(0, 1, 1, 3)},
         {1, 0, 0, 0.5f * 2.0f / 3.0f},
         4.0f},
    };
    for (const Case& c : cases) {
        auto& ps = GameObject::Create(c.name).AddComponent<ParticleSystem>(c.definition);
        ps.Emit(1);
        ps.Simulate(0.5f);
        ASSERT_EQ(ps.ParticleCount(), 1u) << c.name;
        const Particle& p = ps.Particles().front();
        EXPECT_NEAR(p.color.r, c.atHalf.r, 1e-5f) << c.name;
        EXPECT_NEAR(p.color.g, c.atHalf.g, 1e-5f) << c.name;
        EXPECT_NEAR(p.color.b, c.atHalf.b, 1e-5f) << c.name;
        EXPECT_NEAR(p.color.a, c.atHalf.a, 1e-5f) << c.name;
        EXPECT_NEAR(p.size, c.sizeAtHalf, 1e-5f) << c.name;
        // Fading on to the end of its life.
        float alpha = p.color.a;
        // Four steps of 0.1 take the age from 0.5 to 0.9, short of the one-second life, so front()
        // still has a particle to return.
        for (int i = 0; i < 4; ++i) {
            ps.Simulate(0.1f);
            EXPECT_LT(ps.Particles().front().color.a, alpha) << c.name;
            alpha = ps.Particles().front().color.a;
        }
    }
}

TEST_F(EngineTest, SpinningParticlesTurnAtTheirSpeedEitherWay) {
    auto& ps = GameObject::Create("Confetti")
                   .AddComponent<ParticleSystem>(
                       {.startLifetime = 5, .startRotationRange = 90, .angularSpeed = 180, .seed = 7});
    ps.Emit(20);
    std::vector<float> before;
    for (const Particle& p : ps.Particles()) {
        EXPECT_GE(p.rotation, 0);
        EXPECT_LE(p.rotation, 90);
        // Kept by index for the comparison after Simulate. A life of 5 seconds means none of the
        // 20 dies in between, which would shift the pairs.
        before.push_back(p.rotation);
    }
    ps.Simulate(0.5f);
    int clockwise = 0;
    for (size_t i = 0; i < before.size(); ++i) {
        const float turned = ps.Particles()[i].rotation - before[i];
        // 180 degrees a second for half a second is 90 either way. The rotation must not be
        // wrapped into 0 to 360: a particle going from 10 to -80 has to show as -90.
        EXPECT_NEAR(std::abs(turned), 90.0f, 1e-3f);
        clockwise += turned < 0;
    }
    // Both directions must occur among the 20. The fixed seed keeps the split the same on each
    // run.
    EXPECT_GT(clockwise, 0);
    EXPECT_LT(clockwise, 20);
}
