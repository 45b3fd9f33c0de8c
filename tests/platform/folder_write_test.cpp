// Writing files inside a folder and nowhere else: a symbolic link inside the folder, where
// a file or a subfolder would go, is never followed; the folder itself may be one.
#include <gtest/gtest.h>

#include <filesystem>
#include <span>
#include <string>

#include "fixtures/fixtures.h"
#include "platform/diskio.h"
#include "platform/exceptions.h"

namespace {

namespace fs = std::filesystem;

TEST(ReplaceFileInside, NeverWritesThroughALink) {
    fx::TempDir dir;
    const std::string folder = dir / "folder", outside = dir / "outside";
    fs::create_directories(folder);
    fs::create_directories(outside);
    fx::WriteFile(outside + "/precious.txt", {'k'});
    fs::create_symlink("../outside/precious.txt", folder + "/file.wav");
    fs::create_directory_symlink("../outside", folder + "/sub");
    fx::WriteFile(folder + "/plain.wav", {'o', 'l', 'd'});
    const fx::Bytes bytes{'n', 'e', 'w'};
    const std::span<const std::uint8_t> part(bytes);

    struct Case {
        std::string name;
        std::string link;  // what FirstInTheWay names
        bool written;
    };
    const Case cases[] = {
        {"file.wav", "file.wav", false},
        {"sub/new.wav", "sub", false},
        {"sub/deeper/new.wav", "sub", false},
        {"../outside/new.wav", "", false},
        {"plain.wav", "", true},
        {"made/deeper/new.wav", "", true},
        {"missing/new.wav", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FirstInTheWay(folder, {"plain.wav", c.name}).Name, c.link);
        if (c.written) {
            ReplaceFileInside(folder, c.name, {&part, 1});
            EXPECT_TRUE(fx::ReadFile(folder + "/" + c.name) == bytes);
        } else {
            EXPECT_THROW(ReplaceFileInside(folder, c.name, {&part, 1}), EInOutError);
        }
    }
    EXPECT_TRUE(fx::ReadFile(outside + "/precious.txt") == fx::Bytes{'k'});
    EXPECT_EQ(std::distance(fs::directory_iterator(outside), fs::directory_iterator()), 1);
    EXPECT_TRUE(fs::is_symlink(folder + "/file.wav"));
    EXPECT_TRUE(fs::is_symlink(folder + "/sub"));
    for (const auto& e : fs::recursive_directory_iterator(folder))
        EXPECT_EQ(e.path().filename().string().rfind(".quenvar-", 0), std::string::npos)
            << e.path();

    // The folder named may itself be a link: the user chose it.
    fs::create_directory_symlink("folder", dir / "via");
    ReplaceFileInside(dir / "via", "x.wav", {&part, 1});
    EXPECT_TRUE(fx::ReadFile(folder + "/x.wav") == bytes);
}

}  // namespace
