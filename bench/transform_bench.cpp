// World pose reads on nested transforms: a skeleton nested like a ragdoll's bones (a lower arm
// sits four levels below the figure's root), read untouched and read after its root moved.
#include <benchmark/benchmark.h>

#include <array>
#include <vector>

#include "alloc_counter.h"
#include "platform/core/engine.h"

namespace {

struct BoneSpec {
    int parent;  // -1: the figure's root
    Vector3 position;
    Vector3 euler;
};

// The ragdoll builder's nesting: pelvis; spine, head, arms under the spine; legs under the pelvis.
constexpr std::array<BoneSpec, 11> kBones{{
    {-1, {0, 1.0f, 0}, {0, 0, 0}},
    {0, {0, 0.15f, 0}, {10, 0, 0}},
    {1, {0, 0.55f, 0}, {-5, 10, 0}},
    {1, {-0.24f, 0.45f, 0}, {0, 0, -30}},
    {3, {0, -0.30f, 0}, {-40, 0, 0}},
    {1, {0.24f, 0.45f, 0}, {0, 0, 30}},
    {5, {0, -0.30f, 0}, {-40, 0, 0}},
    {0, {-0.10f, -0.05f, 0}, {15, 0, 0}},
    {7, {0, -0.45f, 0}, {30, 0, 0}},
    {0, {0.10f, -0.05f, 0}, {-15, 0, 0}},
    {9, {0, -0.45f, 0}, {30, 0, 0}},
}};
constexpr size_t kLowerArm = 4;

struct Figure {
    Transform* root = nullptr;
    std::array<Transform*, kBones.size()> bones{};

    explicit Figure(const Vector3& at) {
        root = &GameObject::Create("Figure").transform();
        root->SetPositionAndRotation(at, Quaternions::Euler(0, 35, 0));
        root->SetLocalScale({1.1f, 1.1f, 1.1f});
        for (size_t i = 0; i < kBones.size(); ++i) {
            Transform* parent = kBones[i].parent < 0 ? root : bones[static_cast<size_t>(kBones[i].parent)];
            bones[i] = &GameObject::Create("Bone", parent).transform();
            bones[i]->SetLocalPosition(kBones[i].position);
            bones[i]->SetLocalRotation(Quaternions::Euler(kBones[i].euler));
        }
    }
};

// Lower arms of a crowd read in turn, nothing moving in between: the cached read.
void BM_NestedBonePositionRead(benchmark::State& state) {
    Engine engine;
    std::vector<Figure> crowd;
    for (int i = 0; i < 64; ++i) crowd.emplace_back(Vector3{static_cast<float>(i), 0, 2});
    std::vector<const Transform*> arms;
    for (const Figure& f : crowd) arms.push_back(f.bones[kLowerArm]);
    size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(arms[next]->Position());
        next = (next + 1) % arms.size();
    }
    state.SetItemsProcessed(state.iterations());
}

// The figure's root moves, then every bone's position and rotation is read once: the pattern of
// a frame that moves a character and then draws or follows its bones.
void BM_BonesReadAfterRootMove(benchmark::State& state) {
    Engine engine;
    Figure figure({1, 0, 2});
    float x = 0;
    const uint64_t allocations = alloc_counter::Count();
    for (auto _ : state) {
        x += 0.001f;
        figure.root->SetPosition({x, 0, 2});
        for (const Transform* bone : figure.bones) {
            benchmark::DoNotOptimize(bone->Position());
            benchmark::DoNotOptimize(bone->Rotation());
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kBones.size()));
    state.counters["allocs/iteration"] =
        static_cast<double>(alloc_counter::Count() - allocations) / static_cast<double>(state.iterations());
}

// A physics write-back in miniature: every bone, parents first, gets a new world pose and its
// world position is read straight after.
void BM_BoneWorldPoseWriteThenRead(benchmark::State& state) {
    Engine engine;
    Figure figure({1, 0, 2});
    std::array<Vector3, kBones.size()> positions;
    std::array<Quaternion, kBones.size()> rotations;
    for (size_t i = 0; i < kBones.size(); ++i) {
        positions[i] = figure.bones[i]->Position();
        rotations[i] = figure.bones[i]->Rotation();
    }
    float lift = 0;
    for (auto _ : state) {
        lift = lift > 1 ? 0 : lift + 0.001f;
        for (size_t i = 0; i < kBones.size(); ++i) {
            figure.bones[i]->SetPositionAndRotation(positions[i] + Vector3{0, lift, 0}, rotations[i]);
            benchmark::DoNotOptimize(figure.bones[i]->Position());
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kBones.size()));
}

}  // namespace

BENCHMARK(BM_NestedBonePositionRead);
BENCHMARK(BM_BonesReadAfterRootMove);
BENCHMARK(BM_BoneWorldPoseWriteThenRead);
BENCHMARK_MAIN();
