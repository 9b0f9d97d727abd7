// PNG files round-trip pixels; unreadable files are errors, not crashes.
#include "platform/render/png.h"

#include <gtest/gtest.h>

#include "support/engine_fixture.h"
#include "support/temp_folder.h"

namespace {

// Writes a 2x2 RGBA image into a temporary folder and reads it back, comparing all the bytes and
// then two pixels by coordinate; a second test checks that a failed read returns nothing and logs
// the path.
TEST(Png, WrittenPixelsReadBackTheSameFromTheTopLeft) {
    TempFolder folder;
    PixelImage image{2, 2, {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255}};
    ASSERT_TRUE(WritePng(folder / "a.png", image));
    const auto read = ReadPng(folder / "a.png");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->rgba, image.rgba);
    // Row 0 comes first: bytes 4 to 7 are (1, 0), and (0, 1) starts at byte 8.
    EXPECT_EQ(read->At(1, 0), Color::Green());
    EXPECT_EQ(read->At(0, 1), Color::Blue());
}

TEST(Png, AMissingFileReadsAsNothingWithAnError) {
    LogCapture log;
    EXPECT_FALSE(ReadPng("/nonexistent/x.png"));
    EXPECT_TRUE(log.Contains(LogType::Error, "/nonexistent/x.png"));
}

}  // namespace
