/*
 * Runs the Windows drive service on the machine's real drives, taking one prepared removable drive
 * from the environment, and skips itself where none is named.
 */
#include "os/DriveService.h"
#include "os/drives/Win32Drives.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

namespace nimbra::test {
namespace {

// scripts/test-windows gives Wine a floppy drive over a labelled folder; a real Windows
// machine has none of its own to offer.
TEST(Win32DrivesTest, ListsTheRemovableDriveWithItsLabelAndEjectsNoUnknownDrive)
{
    const char* letter = std::getenv("NIMBRA_TEST_REMOVABLE_DRIVE");
    if (!letter)
        GTEST_SKIP() << "no removable test drive (NIMBRA_TEST_REMOVABLE_DRIVE, set by scripts/test-windows)";
    os::Win32Drives service;
    const std::vector<os::DriveInfo> drives = service.drives();
    auto find = [&](const std::string& device) {
        return std::find_if(drives.begin(), drives.end(), [&](const auto& drive) { return drive.device == device; });
    };

    // The variable must hold the letter as the service writes it in device, which is "c" for the
    // system drive.
    const auto removable = find(letter);
    ASSERT_NE(removable, drives.end());
    EXPECT_TRUE(removable->removable);
    EXPECT_EQ(removable->label, std::getenv("NIMBRA_TEST_REMOVABLE_LABEL"));
    // Mount points carry a capital letter: "b" gives "B:\" here.
    const std::string root = std::string(1, static_cast<char>(std::toupper(letter[0]))) + ":\\";
    EXPECT_EQ(removable->mountPoints, std::vector<std::string>{root});
    const auto system = find("c");
    ASSERT_NE(system, drives.end());
    EXPECT_FALSE(system->removable);
    EXPECT_EQ(find("a"), drives.end()) << "A is never asked";

    // Empty, no letter, two letters, and a letter taken to have no drive; "cd" must not pass for
    // drive c.
    for (const char* unknown : {"", "1", "cd", "q"})
        EXPECT_EQ(service.eject(unknown), os::EjectResult::NotFound) << unknown;
}

}  // namespace
}  // namespace nimbra::test
