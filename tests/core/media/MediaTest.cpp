/*
 * Checks how a drive is picked from a list: by the saved device name, by being removable, or by a
 * mount point, and how a control code is packed from its fields. The drive lists are made up in
 * the tests, so the results don't depend on the disks of the machine.
 */
#include "core/media/Drives.h"

#include <gtest/gtest.h>

namespace nimbra {
namespace {

DriveInfo drive(const std::string& device, bool removable)
{
    DriveInfo info;
    info.device = device;
    info.removable = removable;
    return info;
}

struct LoadCase {
    const char* name;
    std::string saved;
    std::vector<DriveInfo> drives;
    std::string expected;
};

// GoogleTest finds this by argument-dependent lookup and shows the case's name when it prints the
// parameter.
void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.name; }

class LoadMediaDriveTest : public ::testing::TestWithParam<LoadCase> {};

TEST_P(LoadMediaDriveTest, ChoosesTheDrive)
{
    const LoadCase& c = GetParam();
    EXPECT_EQ(loadMediaDrive(c.saved, c.drives), c.expected);
}

// The fixed disk comes first, so taking the head of the list would give "sda", not "sdc". The
// second stick tells a kept saved choice, "sdd", from the fallback to the first removable drive.
const std::vector<DriveInfo> fixedThenTwoSticks = {drive("sda", false), drive("sdc", true), drive("sdd", true)};

INSTANTIATE_TEST_SUITE_P(Media, LoadMediaDriveTest,
                         ::testing::Values(LoadCase{"SavedStillRemovable", "sdd", fixedThenTwoSticks, "sdd"},
                                           LoadCase{"SavedNowFixed", "sda", fixedThenTwoSticks, "sdc"},
                                           LoadCase{"SavedGone", "sdx", fixedThenTwoSticks, "sdc"},
                                           LoadCase{"NothingSaved", "0", fixedThenTwoSticks, "sdc"},
                                           LoadCase{"SavedNameIsCaseSensitive", "SDD", fixedThenTwoSticks, "sdc"},
                                           LoadCase{"EmptySaved", "", fixedThenTwoSticks, "sdc"},
                                           LoadCase{"NoRemovableDriveFallsBackToFirstListed",
                                                    "sdc",
                                                    {drive("nvme0n1", false), drive("sda", false)},
                                                    "nvme0n1"},
                                           LoadCase{"NoDriveAtAll", "sdc", {}, ""}),
                         [](const ::testing::TestParamInfo<LoadCase>& info) { return std::string(info.param.name); });

TEST(MediaTest, FindDriveOfTypeTakesTheFirstRemovableInListOrder)
{
    EXPECT_EQ(findDriveOfType({drive("sr0", true), drive("sdb", true)}), "sr0");
    EXPECT_EQ(findDriveOfType({drive("sda", false), drive("sdb", true)}), "sdb");
}

TEST(MediaTest, CtlCodeComposesTheDiskEjectRequest)
{
    // 7 << 16 is 0x70000, 1 << 14 is 0x4000 and 0x202 << 2 is 0x808; together they make 0x74808,
    // and the third argument adds 0.
    EXPECT_EQ(ctlCode(7, 0x202, 0, 1), 0x74808u);
    // Every field lands in its own bits.
    EXPECT_EQ(ctlCode(0x22, 0x800, 3, 2), (0x22u << 16) | (2u << 14) | (0x800u << 2) | 3u);
}

TEST(MediaTest, DriveHoldingFindsTheRemovableDriveWithTheMountPoint)
{
    // The fixed "sda" lists the stick's mount point too, and ahead of "sdb", so a search that
    // ignored the removable flag would return the wrong drive.
    const std::vector<DriveInfo> drives = {
        {"sda", "root", {"/", "/media/user/STICK"}, false},
        {"sdb", "STICK", {"/media/user/DATA", "/media/user/STICK"}, true},
        {"sdc", "", {}, true},
    };
    EXPECT_EQ(driveHolding(drives, "/media/user/STICK"), "sdb");
    EXPECT_EQ(driveHolding(drives, "/"), "") << "a fixed disk is never ejected";
    // A mount point must match whole: a mere prefix of one finds nothing.
    EXPECT_EQ(driveHolding(drives, "/media/user/ST"), "");
    EXPECT_EQ(driveHolding(drives, ""), "");
}

}  // namespace
}  // namespace nimbra
