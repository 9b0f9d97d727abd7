// The fake cursor: it follows the pointer, K and L step through the cursors with wrapping, Space
// swaps it with the system cursor, and one key is handled per frame.
#include <gtest/gtest.h>

#include <vector>

#include "game/tutorials/fake_cursor.h"
#include "platform/device/input.h"
#include "platform/ui/event_system.h"
#include "support/engine_fixture.h"

namespace {

// Drives a FakeCursor with queued keys and pointer moves, then checks its index, the active flags
// of the cursor objects and the visibility of the system cursor. Make comes first in a test: it
// fills the shared list that Shown reads back in the same order. Press plays one key stroke over
// two frames, so the result is settled when it returns.
class FakeCursorTest : public EngineTest {
protected:
    std::vector<GameObject*> cursors;

    FakeCursor& Make(int count, int current) {
        for (int i = 0; i < count; ++i) cursors.push_back(&GameObject::Create("cursor"));
        GameObject& go = GameObject::Create("FakeCursor");
        // Inactive while it is set up, so the activation below happens with the cursor set and the
        // index already in place.
        go.SetActive(false);
        auto& cursor = go.AddComponent<FakeCursor>();
        cursor.SetCursors({cursors.begin(), cursors.end()});
        cursor.currentCursor = current;
        go.SetActive(true);
        return cursor;
    }

    std::vector<bool> Shown() const {
        std::vector<bool> out;
        for (GameObject* c : cursors) out.push_back(c->ActiveSelf());
        return out;
    }

    void Press(std::initializer_list<KeyCode> keys) {
        for (KeyCode k : keys) Input::QueueKey(k, true);
        engine.Step(kFrame);
        // The release gets a frame of its own, so the same key counts as a new press in the next
        // call.
        for (KeyCode k : keys) Input::QueueKey(k, false);
        engine.Step(kFrame);
    }
};

TEST_F(FakeCursorTest, EnablingHidesTheSystemCursorAndShowsOnlyTheCurrentOne) {
    FakeCursor& cursor = Make(3, 1);
    EXPECT_FALSE(Input::CursorVisible());
    EXPECT_EQ(Shown(), (std::vector<bool>{false, true, false}));
    EXPECT_TRUE(cursor.IsShown());
    cursor.SetEnabled(false);
    EXPECT_TRUE(Input::CursorVisible());
}

TEST_F(FakeCursorTest, ItFollowsThePointer) {
    FakeCursor& cursor = Make(1, 0);
    EventSystem::Current().QueuePointerMove({120, 340});
    engine.Step(kFrame);
    EXPECT_EQ(cursor.transform().Position(), (Vector3{120, 340, 0}));
}

TEST_F(FakeCursorTest, KAndLStepThroughTheCursorsWrappingAtBothEnds) {
    struct Case {
        std::initializer_list<KeyCode> keys;
        int current;
    };
    FakeCursor& cursor = Make(3, 0);
    // Each case starts from the index the one before left, so their order matters: from 0, K wraps
    // to 2.
    for (const Case& c : {Case{{KeyCode::K}, 2}, Case{{KeyCode::K}, 1}, Case{{KeyCode::L}, 2},
                          Case{{KeyCode::L}, 0}, Case{{KeyCode::K, KeyCode::L}, 2},  // K wins
                          Case{{KeyCode::L, KeyCode::Space}, 0}}) {                  // L wins
        Press(c.keys);
        EXPECT_EQ(cursor.currentCursor, c.current);
        std::vector<bool> expected(3, false);
        expected[static_cast<size_t>(c.current)] = true;
        EXPECT_EQ(Shown(), expected);
        EXPECT_FALSE(Input::CursorVisible());
    }
}

TEST_F(FakeCursorTest, SpaceSwapsTheFakeCursorAndTheSystemCursor) {
    FakeCursor& cursor = Make(2, 1);
    Press({KeyCode::Space});
    EXPECT_FALSE(cursor.IsShown());
    EXPECT_TRUE(Input::CursorVisible());
    EXPECT_EQ(Shown(), (std::vector<bool>{false, false}));
    // The index survives the hiding, so cursor 1 comes back and not cursor 0.
    Press({KeyCode::Space});
    EXPECT_TRUE(cursor.IsShown());
    EXPECT_FALSE(Input::CursorVisible());
    EXPECT_EQ(Shown(), (std::vector<bool>{false, true}));
}

TEST_F(FakeCursorTest, WithoutCursorsOrWithAnIndexOutsideTheSetNothingIsShownAndNothingFails) {
    FakeCursor& none = Make(0, 0);
    Press({KeyCode::K});
    Press({KeyCode::L});
    EXPECT_EQ(none.currentCursor, 0);
    // Removed so that only the second fake cursor answers the L below.
    Destroy(none.gameObject());
    engine.Step(kFrame);

    Make(2, 5);
    EXPECT_EQ(Shown(), (std::vector<bool>{false, false}));
    // A step from the stray index 5 lands inside the set again, on cursor 0.
    Press({KeyCode::L});
    EXPECT_EQ(Shown(), (std::vector<bool>{true, false}));
}

}  // namespace
