// SingletonBehaviour: resolution from the scene, OnAwake once per resolution, duplicates remove
// their own object.
#include <gtest/gtest.h>

#include "support/engine_fixture.h"
#include "toolkit/utils/singleton_behaviour.h"

namespace singleton_test {

class Director : public SingletonBehaviour<Director> {
public:
    static inline int awakenings = 0;
    int awokenAs = 0;  // which resolution made this the instance

protected:
    // The count goes up before it is stored, so the first resolution records 1, and a component
    // still holding 0 has not had OnAwake run.
    void OnAwake() override { awokenAs = ++awakenings; }
};

// Reads the singleton in its own creation moment.
class EarlyReader : public Behaviour {
public:
    Director* seen = nullptr;
    int awakeningsAtRead = 0;

protected:
    void Awake() override {
        seen = Director::Instance();
        awakeningsAtRead = Director::awakenings;
    }
};

}  // namespace singleton_test

using singleton_test::Director;
using singleton_test::EarlyReader;

class SingletonBehaviourTest : public EngineTest {
protected:
    // The counter is static and outlives a test. The fixture is constructed anew for each test, so
    // resetting it here starts every one from zero.
    SingletonBehaviourTest() { Director::awakenings = 0; }
};

TEST_F(SingletonBehaviourTest, ASecondComponentDestroysItsOwnObjectAndOnAwakeRanOnce) {
    auto& first = GameObject::Create("first");
    auto& director = first.AddComponent<Director>();
    // The handle can be tested after the object is destroyed, which a plain reference would not
    // allow.
    ObjectPtr<GameObject> second = &GameObject::Create("second");
    second->AddComponent<Director>();

    EXPECT_EQ(Director::awakenings, 1);
    EXPECT_EQ(Director::Instance(), &director);
    // The duplicate's object is checked for removal after a frame has been stepped, while the
    // OnAwake count is already right before it.
    engine.Step(kFrame);
    EXPECT_FALSE(second);
    EXPECT_EQ(FindObjectsOfType<Director>().size(), 1u);
    EXPECT_EQ(Director::awakenings, 1);
}

TEST_F(SingletonBehaviourTest, ReadingInstanceBeforeTheSingletonsCreationRunsOnAwakeAtThatRead) {
    // The reader is added ahead of the singleton, so its Awake asks for the instance before the
    // singleton's own creation moment has come. That read has to find the component and run
    // OnAwake itself.
    Template scene("Scene", [](GameObject& root) {
        root.AddComponent<EarlyReader>();
        root.AddComponent<Director>();
    });
    GameObject& root = Instantiate(scene);
    auto* reader = root.GetComponent<EarlyReader>();
    auto* director = root.GetComponent<Director>();
    EXPECT_EQ(reader->seen, director);
    EXPECT_EQ(reader->awakeningsAtRead, 1);
    EXPECT_EQ(Director::awakenings, 1);  // not again at the singleton's own creation
    EXPECT_EQ(director->awokenAs, 1);
}

TEST_F(SingletonBehaviourTest, AMissingInstanceIsNullAndLogsTheError) {
    EXPECT_EQ(Director::Instance(), nullptr);
    // The expected message names the type with its namespace.
    EXPECT_TRUE(
        log.Contains(LogType::Error,
                     "An instance of singleton_test::Director is needed in the scene, but there is none."));
}

TEST_F(SingletonBehaviourTest, AfterTheInstanceIsDestroyedTheNextReadResolvesAfresh) {
    auto& a = GameObject::Create("a");
    a.AddComponent<Director>();
    auto& b = GameObject::Create("b");
    b.SetActive(false);
    auto& second = b.AddComponent<Director>();  // inactive: not woken yet, not found
    EXPECT_EQ(Director::awakenings, 1);

    // The first instance has to be gone before the other object wakes. With it still alive, the
    // second component would count as a duplicate and destroy its own object.
    Destroy(a);
    engine.Step(kFrame);
    b.SetActive(true);  // its creation moment resolves it afresh
    EXPECT_EQ(Director::Instance(), &second);
    // The first component took resolution 1, so the value 2 shows that OnAwake ran again for the
    // new instance.
    EXPECT_EQ(second.awokenAs, 2);
    EXPECT_TRUE(b.GetComponent<Director>());
}
