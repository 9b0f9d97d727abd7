// Whole-file writes: a path that cannot take the file says why in the system's words and is left
// as it was, with no temporary file behind (a full disk: png_test.cpp).
#include "platform/core/file_write.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

std::string Read(const std::string& path) {
    std::ostringstream text;
    text << std::ifstream(path, std::ios::binary).rdbuf();
    return text.str();
}

size_t Entries(const std::string& folder) {
    return static_cast<size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

TEST(FileWrite, ANewFileHoldsTheBytesAndOneWrittenAgainIsReplacedWhole) {
    TempFolder folder;
    const std::string path = folder / "shot.png";
    EXPECT_EQ(WriteFileAtomically(path, "first"), "");
    EXPECT_EQ(WriteFileAtomically(path, "second, longer"), "");
    EXPECT_EQ(Read(path), "second, longer");
    EXPECT_EQ(Entries(folder.Path()), 1u) << "no temporary file is left";
}

TEST(FileWrite, APathThatCannotTakeTheFileSaysWhyAndIsLeftAsItWas) {
    TempFolder folder;
    fs::create_directory(folder / "a-folder");
    struct Case {
        std::string path, reason;
    };
    const Case cases[] = {
        {folder / "no-such-folder/shot.png", "No such file or directory"},
        {folder / "a-folder", "Is a directory"},
        // A device is written in place; renaming over it would replace the device.
        {"/dev/full", "No space left on device"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WriteFileAtomically(c.path, "bytes"), c.reason) << c.path;
    }
    struct stat device {};
    ASSERT_EQ(::stat("/dev/full", &device), 0);
    EXPECT_TRUE(S_ISCHR(device.st_mode)) << "/dev/full is still the device";
    EXPECT_TRUE(fs::is_directory(folder / "a-folder"));
    EXPECT_EQ(Entries(folder.Path()), 1u);
}

}  // namespace
