// Engine moments, activation, destruction, templates, search and the frame order.
#include <gtest/gtest.h>

#include "support/engine_fixture.h"

namespace {

// One journal for all recorders, so that the order between objects can be checked as well as the
// order within one.
std::vector<std::string> g_journal;

// Writes "<name>.<moment>" for every moment it receives.
class Recorder : public Behaviour {
public:
    explicit Recorder(std::string tag = "r") : _tag(std::move(tag)) {}
    // Runs after the moment is written, so whatever it causes appears later in the journal than
    // the moment itself.
    std::function<void(Recorder&, const std::string&)> onMoment;

protected:
    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override { Note("Start"); }
    void Update() override { Note("Update"); }
    void FixedUpdate() override { Note("FixedUpdate"); }
    void LateUpdate() override { Note("LateUpdate"); }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override { Note("OnDestroy"); }
    void OnApplicationPause(bool p) override { Note(p ? "Pause" : "Resume"); }
    void OnApplicationFocus(bool f) override { Note(f ? "Focus" : "Blur"); }
    void OnApplicationQuit() override { Note("Quit"); }

private:
    std::string _tag;
    void Note(const std::string& moment) {
        g_journal.push_back(_tag + "." + moment);
        if (onMoment) onMoment(*this, moment);
    }
};

// Empties the journal as it returns it: an expectation covers only what happened since the last
// call, and a bare Take() throws away the moments of the setup.
std::vector<std::string> Take() { return std::exchange(g_journal, {}); }

using Journal = std::vector<std::string>;

}  // namespace

TEST_F(EngineTest, MomentsOfAnObjectCreatedActive) {
    auto& go = GameObject::Create("a");
    // Awake and OnEnable run inside AddComponent when the object is active; no frame is needed.
    go.AddComponent<Recorder>("a");
    EXPECT_EQ(Take(), (Journal{"a.Awake", "a.OnEnable"}));

    engine.Step(0.02);  // one fixed step, but Start comes first for a new behaviour
    EXPECT_EQ(Take(), (Journal{"a.Start", "a.Update", "a.LateUpdate"}));
    engine.Step(0.02);
    // Fixed updates come before Start within a frame, so a behaviour gets its first FixedUpdate in
    // the frame after the one that started it.
    EXPECT_EQ(Take(), (Journal{"a.FixedUpdate", "a.Update", "a.LateUpdate"}));

    Destroy(&go);
    EXPECT_EQ(Take(), Journal{});  // deferred to the end of the frame
    // Half a fixed step, so no FixedUpdate is due. The object still gets this frame's Update and
    // LateUpdate before it goes.
    engine.Step(0.01);
    EXPECT_EQ(Take(), (Journal{"a.Update", "a.LateUpdate", "a.OnDisable", "a.OnDestroy"}));
}

TEST_F(EngineTest, MomentsOfAnObjectActivatedLater) {
    auto& go = GameObject::Create("b");
    // Switched off before the component is added; otherwise AddComponent would run Awake straight
    // away.
    go.SetActive(false);
    go.AddComponent<Recorder>("b");
    engine.Step(kFrame);
    EXPECT_EQ(Take(), Journal{});  // nothing until first activation

    go.SetActive(true);
    EXPECT_EQ(Take(), (Journal{"b.Awake", "b.OnEnable"}));
    go.SetActive(false);
    go.SetActive(true);
    EXPECT_EQ(Take(), (Journal{"b.OnDisable", "b.OnEnable"}));  // Awake only once
    // Activation alone does not start the behaviour: Start waits for the next frame, just before
    // the first Update.
    engine.Step(0.01);
    EXPECT_EQ(Take(), (Journal{"b.Start", "b.Update", "b.LateUpdate"}));
}

TEST_F(EngineTest, DisabledBehaviourGetsNoFrameMomentsAndStartsOnlyOnce) {
    auto& r = GameObject::Create("c").AddComponent<Recorder>("c");
    engine.Step(0.01);
    // The frames last 0.01, so the 0.02 fixed step falls due in the second one, while the
    // behaviour is off. That is why the list has no FixedUpdate.
    r.SetEnabled(false);
    engine.Step(0.01);
    r.SetEnabled(true);
    engine.Step(0.01);
    EXPECT_EQ(Take(), (Journal{"c.Awake", "c.OnEnable", "c.Start", "c.Update", "c.LateUpdate", "c.OnDisable",
                               "c.OnEnable", "c.Update", "c.LateUpdate"}));
}

TEST_F(EngineTest, ActivationCascadesThroughChildren) {
    auto& parent = GameObject::Create("p");
    auto& child = GameObject::Create("c", &parent.transform());
    auto& grandchild = GameObject::Create("g", &child.transform());
    child.AddComponent<Recorder>("c");
    grandchild.AddComponent<Recorder>("g");
    Take();

    // Only the parent's own flag changes. The children keep theirs and lose ActiveInHierarchy, and
    // the moments run from the top of the tree down.
    parent.SetActive(false);
    EXPECT_FALSE(child.ActiveInHierarchy());
    EXPECT_FALSE(grandchild.ActiveInHierarchy());
    EXPECT_TRUE(child.ActiveSelf());
    EXPECT_EQ(Take(), (Journal{"c.OnDisable", "g.OnDisable"}));

    // The child is already inactive through its parent, so this changes its own flag without a
    // moment. That flag then holds back the child and the grandchild when the parent returns.
    child.SetActive(false);
    parent.SetActive(true);
    EXPECT_EQ(Take(), Journal{});  // the child is still off by itself
    EXPECT_FALSE(grandchild.ActiveInHierarchy());
    child.SetActive(true);
    EXPECT_EQ(Take(), (Journal{"c.OnEnable", "g.OnEnable"}));

    // Moving under an inactive parent deactivates; keeping world placement is the default.
    auto& off = GameObject::Create("off");
    off.transform().SetPosition({5, 0, 0});
    off.SetActive(false);
    child.transform().SetLocalPosition({1, 2, 3});
    // The old parent stands at the origin, so the child's world position is (1, 2, 3). Keeping it
    // under a parent at x = 5 gives a local x of 1 - 5 = -4.
    child.transform().SetParent(&off.transform());
    EXPECT_EQ(Take(), (Journal{"c.OnDisable", "g.OnDisable"}));
    EXPECT_EQ(child.transform().Position(), Vector3(1, 2, 3));
    EXPECT_EQ(child.transform().LocalPosition(), Vector3(-4, 2, 3));
}

TEST_F(EngineTest, DeferredDestroyAndStaleHandles) {
    auto& parent = GameObject::Create("p");
    auto& child = GameObject::Create("c", &parent.transform());
    auto& rp = parent.AddComponent<Recorder>("p");
    child.AddComponent<Recorder>("c");
    // Handles do not keep their object alive. They turn null once it is destroyed, whereas the
    // plain references above would dangle.
    ObjectPtr<GameObject> parentPtr = parent;
    ObjectPtr<Recorder> childRecorder = child.GetComponent<Recorder>();
    Take();

    Destroy(&parent);
    Destroy(&parent);                                  // twice is harmless
    EXPECT_TRUE(parentPtr);                            // still there until the frame ends
    EXPECT_EQ(FindObjectOfType<Recorder>(), nullptr);  // but no longer found
    engine.Step(0.01);
    EXPECT_FALSE(parentPtr);
    EXPECT_FALSE(childRecorder);
    EXPECT_EQ(parentPtr.Get(), nullptr);
    // Disable moments of the whole tree come before its destroy moments.
    Journal j = Take();
    // Only the last four entries are compared, because the frame's ordinary moments come before
    // them.
    EXPECT_EQ(Journal(j.end() - 4, j.end()),
              (Journal{"p.OnDisable", "c.OnDisable", "p.OnDestroy", "c.OnDestroy"}));
    // The child was never destroyed by name; it goes with its parent.
    EXPECT_TRUE(engine.Objects().empty());
    (void)rp;
}

TEST_F(EngineTest, DestroyWithDelayUsesScaledTime) {
    auto& go = GameObject::Create("x");
    ObjectPtr<GameObject> ptr = go;
    // Three frames stay short of the half second and the fourth reaches it, so the test depends on
    // the length of kFrame.
    Destroy(&go, 0.5f);
    engine.RunFrames(3, kFrame);
    EXPECT_TRUE(ptr);
    Time::SetTimeScale(0);
    // At time scale 0 these ten frames add nothing to the delay, though unscaled they would have
    // used it up.
    engine.RunFrames(10, kFrame);
    EXPECT_TRUE(ptr);
    Time::SetTimeScale(1);
    engine.Step(kFrame);
    EXPECT_FALSE(ptr);
}

TEST_F(EngineTest, DestroyingAComponentLeavesTheObject) {
    // A fixed step this long never falls due here, which keeps FixedUpdate out of the journal.
    Time::SetFixedDeltaTime(100);
    auto& go = GameObject::Create("x");
    auto& r = go.AddComponent<Recorder>("r");
    engine.Step(0.01);
    Take();
    // Destroying a component waits for the frame's end too, so it still gets one more Update and
    // LateUpdate.
    Destroy(&r);
    engine.Step(0.01);
    EXPECT_EQ(go.GetComponent<Recorder>(), nullptr);
    EXPECT_EQ(Take(), (Journal{"r.Update", "r.LateUpdate", "r.OnDisable", "r.OnDestroy"}));
    Destroy(&go.transform());  // refused with an error
    EXPECT_TRUE(log.Contains(LogType::Error, "transform"));
}

TEST_F(EngineTest, ChangesDuringMomentsAreSafe) {
    Time::SetFixedDeltaTime(100);
    auto& a = GameObject::Create("a");
    auto& b = GameObject::Create("b");
    auto& ra = a.AddComponent<Recorder>("a");
    b.AddComponent<Recorder>("b");
    engine.Step(0.01);
    Take();
    // a deactivates b, destroys itself and creates c, all during its Update.
    ra.onMoment = [&](Recorder&, const std::string& m) {
        // The hook runs for each moment of a. Without this filter the changes would be made again
        // in LateUpdate, OnDisable and OnDestroy.
        if (m != "Update") return;
        // b comes after a in the update order, so it loses this frame's Update and has only its
        // OnDisable.
        b.SetActive(false);
        Destroy(&a);
        // c wakes at once but does not join the frame in progress; its Start and first Update come
        // with the next step.
        GameObject::Create("c").AddComponent<Recorder>("c");
    };
    engine.Step(0.01);
    EXPECT_EQ(Take(), (Journal{"a.Update", "b.OnDisable", "c.Awake", "c.OnEnable", "a.LateUpdate",
                               "a.OnDisable", "a.OnDestroy"}));
    engine.Step(0.01);
    EXPECT_EQ(Take(), (Journal{"c.Start", "c.Update", "c.LateUpdate"}));
}

TEST_F(EngineTest, FrameOrder) {
    auto& r = GameObject::Create("o").AddComponent<Recorder>("o");
    engine.Step(0.01);
    Take();
    for (FrameStage s : {FrameStage::Physics, FrameStage::Input, FrameStage::Tweens, FrameStage::Animation,
                         FrameStage::Render}) {
        // Indexed by the stage's numeric value, so these names have to follow the order of the
        // FrameStage enumerators. Being static, the array can be used in the lambda without a
        // capture.
        static const char* names[] = {"physics", "input", "tweens", "animation", "render"};
        engine.AddStage(s, [s] { g_journal.push_back(names[static_cast<int>(s)]); });
    }
    struct Host : Behaviour {};
    auto& host = GameObject::Create("h").AddComponent<Host>();
    // The lambda captures nothing on purpose: it is gone after this statement while the coroutine
    // lives on, and a captured variable would then be read through a dead closure.
    host.StartCoroutine([]() -> Routine {
        for (;;) {
            co_yield WaitForFixedUpdate{};
            g_journal.push_back("routine.fixed");
        }
    }());
    host.StartCoroutine([]() -> Routine {
        for (;;) {
            // Yielding nullptr waits for the next frame and resumes after the Updates, before the
            // tweens.
            co_yield nullptr;
            g_journal.push_back("routine.frame");
        }
    }());
    host.StartCoroutine([]() -> Routine {
        for (;;) {
            co_yield WaitForEndOfFrame{};
            g_journal.push_back("routine.endOfFrame");
        }
    }());
    // Created and destroyed before the frame begins: it still gets a whole frame, Start included,
    // and leaves at its end.
    auto& late = GameObject::Create("late");
    late.AddComponent<Recorder>("new");
    Destroy(&late);
    Take();
    // With the 0.01 left from the first step this makes 0.03: one fixed step of 0.02 runs, hence a
    // single round of FixedUpdate, physics and routine.fixed.
    engine.Step(0.02);
    EXPECT_EQ(Take(),
              (Journal{"o.FixedUpdate", "physics", "routine.fixed", "input", "new.Start", "o.Update",
                       "new.Update", "routine.frame", "tweens", "animation", "o.LateUpdate", "new.LateUpdate",
                       "render", "routine.endOfFrame", "new.OnDisable", "new.OnDestroy"}));
    (void)r;
}

TEST_F(EngineTest, ApplicationMomentsReachActiveEnabledBehaviours) {
    GameObject::Create("on").AddComponent<Recorder>("on");
    auto& off = GameObject::Create("off");
    off.AddComponent<Recorder>("off");
    // This recorder has already been awake and enabled, so it is its inactive state that keeps the
    // application moments from it.
    off.SetActive(false);
    Take();
    // These calls deliver their moments directly; no frame is stepped.
    engine.SetPaused(true);
    engine.SetFocused(false);
    engine.Quit();
    engine.Quit();  // once only
    EXPECT_EQ(Take(), (Journal{"on.Pause", "on.Blur", "on.Quit"}));
    EXPECT_TRUE(engine.QuitRequested());
}

TEST_F(EngineTest, InstantiateBuildsTheWholeTreeBeforeMoments) {
    Template level("Level", [](GameObject& root) {
        root.AddComponent<Recorder>("root");
        auto& child = GameObject::Create("Child", &root.transform());
        child.AddComponent<Recorder>("child");
        // The builder's last act. AddComponent would normally run Awake at once, so "built"
        // standing first in the journal shows that the moments were held back until the tree was
        // complete.
        g_journal.push_back("built");
    });
    auto parent = &GameObject::Create("Parent").transform();
    parent->SetPosition({10, 0, 0});
    Take();
    // The position is in world space: under a parent at x = 10 the object lands at (1, 2, 3), not
    // (11, 2, 3). The small tolerance below allows for rounding on the way through the parent's
    // space.
    auto& go = Instantiate(level, Vector3(1, 2, 3), Quaternions::Euler(0, 90, 0), parent);
    EXPECT_EQ(Take(), (Journal{"built", "root.Awake", "root.OnEnable", "child.Awake", "child.OnEnable"}));
    EXPECT_EQ(go.Name(), "Level");
    EXPECT_EQ(go.transform().Parent(), parent);
    EXPECT_NEAR(glm::distance(go.transform().Position(), Vector3(1, 2, 3)), 0, 1e-5);
    EXPECT_NE(go.transform().Find("Child"), nullptr);
    // The typed form returns the component instead of the object, and without a parent the new
    // object is its own root.
    auto& r = Instantiate<Recorder>(level);
    EXPECT_EQ(&r.gameObject().transform(), r.gameObject().transform().Root());
}

TEST_F(EngineTest, SearchFindsActiveEnabledComponentsInCreationOrder) {
    struct Marker : Behaviour {
        explicit Marker(int markerId) : id(markerId) {}
        int id;
    };
    auto& a = GameObject::Create("a");
    auto& b = GameObject::Create("b");
    // Added to b before a, so the expected order 2, 1 follows the creation of the components and
    // not that of their objects.
    b.AddComponent<Marker>(2);
    a.AddComponent<Marker>(1);
    auto& c = GameObject::Create("c");
    c.AddComponent<Marker>(3).SetEnabled(false);
    auto& d = GameObject::Create("d");
    d.AddComponent<Marker>(4);
    // 3 is left out because the behaviour is disabled, 4 because its object is inactive.
    d.SetActive(false);
    auto found = FindObjectsOfType<Marker>();
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0]->id, 2);
    EXPECT_EQ(found[1]->id, 1);
    EXPECT_EQ(FindObjectOfType<Marker>()->id, 2);
}

TEST_F(EngineTest, SceneLoadKeepsPersistentObjects) {
    auto& keep = GameObject::Create("keep");
    auto& keepChild = GameObject::Create("child", &keep.transform());
    auto& gone = GameObject::Create("gone");
    // Marking the root is enough: the child survives and reports itself persistent too.
    DontDestroyOnLoad(keep);
    ObjectPtr<GameObject> k = keep, kc = keepChild, g = gone;
    // The load has finished when the call returns, as the checks follow without a step.
    engine.LoadScene([] { GameObject::Create("new"); });
    EXPECT_TRUE(k);
    EXPECT_TRUE(kc);
    EXPECT_FALSE(g);
    EXPECT_TRUE(kc->IsPersistent());
    // keep, its child and the new scene's object.
    EXPECT_EQ(engine.Objects().size(), 3u);
}

TEST_F(EngineTest, AddComponentFromADefinition) {
    struct Body : Component {
        struct Definition {
            float mass = 1;
            bool isKinematic = false;
        };
        explicit Body(const Definition& d) : def(d) {}
        Definition def;
    };
    // A braced list has no type that a template could deduce, so AddComponent has to take the
    // parameter's type from Body itself, by the nested name Definition.
    auto& body = GameObject::Create("b").AddComponent<Body>({.mass = 2.0f, .isKinematic = true});
    EXPECT_EQ(body.def.mass, 2.0f);
    EXPECT_TRUE(body.def.isKinematic);
}
