// Templates whose root is not a plain transform: a UI element copied under a canvas.
#include <gtest/gtest.h>

#include "platform/ui/ui.h"
#include "support/engine_fixture.h"

namespace {
using TemplateRootTest = EngineTest;
}

// The template is made with a RectTransform as its root, so the copy must come out with that
// transform type, its size and its Image, although its parent is unknown to the template.
TEST_F(TemplateRootTest, ARectRootKeepsItsLayoutUnderTheNewParent) {
    GameObject& canvas = GameObject::CreateWith<RectTransform>("Canvas");
    canvas.AddComponent<Canvas>();
    const Template button = Template::WithRoot<RectTransform>("Button", [](GameObject& root) {
        auto& rect = static_cast<RectTransform&>(root.transform());
        rect.SetSizeDelta({80, 40});
        root.AddComponent<Image>();
    });

    GameObject& copy = Instantiate(button, &canvas.transform());
    auto* rect = dynamic_cast<RectTransform*>(&copy.transform());
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->SizeDelta(), Vector2(80, 40));
    rect->SetAnchoredPosition({10, 0});
    // The anchored offset of 10 moves the middle of the 80 by 40 rect onto the probed point.
    EXPECT_TRUE(rect->ContainsScreenPoint(Canvas::ScreenSize() * 0.5f + Vector2{10, 0}));
    EXPECT_EQ(copy.GetComponent<Image>()->Rect(), rect);

    // Without WithRoot the copy's transform is no RectTransform, so the cast gives null.
    const Template plain("Plain", [](GameObject&) {});
    EXPECT_EQ(dynamic_cast<RectTransform*>(&Instantiate(plain).transform()), nullptr);
}
