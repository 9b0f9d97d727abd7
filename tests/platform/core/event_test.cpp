// Multicast events: snapshot raises, duplicates, identity unsubscription.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/event.h"

namespace {
struct Listener {
    std::vector<std::string>* calls;
    std::string name;
    void On(int v) { calls->push_back(name + std::to_string(v)); }
};
std::vector<std::string>* g_calls;
void FreeHandler(int v) { g_calls->push_back("free" + std::to_string(v)); }
}  // namespace

TEST(Events, RaiseUsesTheListAsItWasWhenTheRaiseBegan) {
    Event<int> e;
    std::vector<std::string> calls;
    EventSubscription second = 0;
    // The first handler removes itself and the second, and adds a third.
    EventSubscription first = 0;
    first = e.Subscribe([&](int v) {
        calls.push_back("a" + std::to_string(v));
        e.Unsubscribe(first);
        e.Unsubscribe(second);
        e.Subscribe([&](int w) { calls.push_back("c" + std::to_string(w)); });
    });
    second = e.Subscribe([&](int v) { calls.push_back("b" + std::to_string(v)); });
    e.Raise(1);
    e.Raise(2);
    EXPECT_EQ(calls, (std::vector<std::string>{"a1", "b1", "c2"}));
}

TEST(Events, DuplicatesAndIdentityUnsubscription) {
    Event<int> e;
    std::vector<std::string> calls;
    g_calls = &calls;
    Listener x{&calls, "x"}, y{&calls, "y"};
    e.Subscribe(&x, &Listener::On);
    e.Subscribe(&x, &Listener::On);  // twice: runs twice
    e.Subscribe(&y, &Listener::On);
    e.Subscribe(&FreeHandler);
    e.Raise(1);
    e.Unsubscribe(&x, &Listener::On);  // removes one of the two
    e.Unsubscribe(&FreeHandler);
    e.Raise(2);
    e.UnsubscribeAll(&x);
    e.Raise(3);
    e.Unsubscribe(&y, &Listener::On);
    e.Unsubscribe(&y, &Listener::On);  // nothing left to remove: harmless
    EXPECT_FALSE(e.HasListeners());
    EXPECT_EQ(calls, (std::vector<std::string>{"x1", "x1", "y1", "free1", "x2", "y2", "y3"}));
}

TEST(Events, RaiseWithoutListenersAndClear) {
    Event<> e;
    EXPECT_FALSE(e.HasListeners());
    e.Raise();
    e.Subscribe([] {});  // a captureless lambda is a plain callable
    e.Clear();
    int n = 0;
    e.Subscribe([&] { ++n; });
    EXPECT_EQ(e.ListenerCount(), 1u);
    e.Clear();
    e.Raise();
    EXPECT_EQ(n, 0);
}
