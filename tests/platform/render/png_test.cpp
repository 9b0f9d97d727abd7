// PNG files round-trip pixels; unreadable files are errors, not crashes.
#include "platform/render/png.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <random>

#include "support/engine_fixture.h"
#include "support/temp_folder.h"

namespace {

// A full disk as the file size limit: writes past it fail with EFBIG instead of a signal.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &_saved);
        // SIGXFSZ ends the process by default, so it is ignored before the limit drops; the old
        // handler is kept for the destructor.
        _handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = _saved;
        // Lowers the soft limit alone: an unprivileged process cannot raise a hard limit again,
        // and the destructor has to.
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &_saved);
        // Restored after the limit, the reverse of the constructor's order.
        std::signal(SIGXFSZ, _handler);
    }

private:
    rlimit _saved{};
    void (*_handler)(int) = nullptr;
};

TEST(Png, WrittenPixelsReadBackTheSameFromTheTopLeft) {
    TempFolder folder;
    PixelImage image{2, 2, {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255}};
    ASSERT_TRUE(WritePng(folder / "a.png", image));
    const auto read = ReadPng(folder / "a.png");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->rgba, image.rgba);
    // Pixels run row by row from the top: (1, 0) is bytes 4 to 7 and (0, 1) is bytes 8 to 11.
    EXPECT_EQ(read->At(1, 0), Color::Green());
    EXPECT_EQ(read->At(0, 1), Color::Blue());
}

TEST(Png, AMissingFileReadsAsNothingWithAnError) {
    LogCapture log;
    EXPECT_FALSE(ReadPng("/nonexistent/x.png"));
    EXPECT_TRUE(log.Contains(LogType::Error, "/nonexistent/x.png"));
}

TEST(Png, AWriteThatRunsOutOfSpaceLeavesTheOldPictureWholeAndSaysWhy) {
    TempFolder folder;
    const std::string path = folder / "shot.png";
    const PixelImage old{1, 1, {1, 2, 3, 255}};
    ASSERT_TRUE(WritePng(path, old));
    PixelImage noise{128, 128, std::vector<uint8_t>(128 * 128 * 4)};  // does not compress below 16 KiB
    // The fixed seed gives the same noise on each run.
    std::mt19937 random(7);
    for (uint8_t& byte : noise.rgba) byte = static_cast<uint8_t>(random());
    LogCapture log;
    {
        // The limit holds for the whole process, so its scope covers just this one write.
        FileSizeLimit limit(16 * 1024);
        EXPECT_FALSE(WritePng(path, noise));
    }
    EXPECT_TRUE(log.Contains(LogType::Error, "cannot write " + path + ": File too large"));
    const auto read = ReadPng(path);
    ASSERT_TRUE(read) << "the old picture is still whole";
    EXPECT_EQ(read->rgba, old.rgba);
    // The distance to a default-constructed iterator, which is the end, counts the folder's
    // entries.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1)
        << "no temporary file is left";
}

}  // namespace
