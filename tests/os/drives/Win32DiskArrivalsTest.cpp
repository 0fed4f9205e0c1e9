/*
 * Checks which volume broadcasts the disk arrival service passes on, by sending hand-made
 * WM_DEVICECHANGE messages to the window the service made on this thread. The fixture builds the
 * service first, as a member, and SetUp then looks for its window. The callback adds to told_,
 * which the tests read right after sending, without waiting.
 */
#include "os/DiskArrivals.h"
#include "os/FileSystem.h"
#include "os/win32/Win32VolumeArrivals.h"

#include <gtest/gtest.h>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <dbt.h>

#include <cwchar>

namespace nimbra::os {

// GoogleTest finds this through the argument's namespace, so it must stay in nimbra::os and
// outside the unnamed one.
void PrintTo(const MountedFileSystem& m, std::ostream* os) { *os << m.volumeId << " at " << m.mountPoint; }

namespace {

// The service's window among this thread's own: other test programs under the same Wine
// desktop have theirs too.
HWND arrivalsWindow()
{
    HWND found = nullptr;
    ::EnumThreadWindows(
        ::GetCurrentThreadId(),
        [](HWND window, LPARAM result) -> BOOL {
            wchar_t name[64] = {};
            ::GetClassNameW(window, name, 64);
            if (std::wcscmp(name, win32::kVolumeArrivalsWindowClass) != 0)
                return TRUE;
            *reinterpret_cast<HWND*>(result) = window;
            // FALSE ends the search at the first match.
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

std::string volumeIdOfFolder(const std::string& folder)
{
    std::error_code error;
    const auto fs = makeNativeFileSystem();
    const auto opened = fs->openFolder(folder, error);
    return opened ? opened->volume(error).id : std::string();
}

// The bit of a drive letter in a volume mask: 'A' is bit 0, so 'C' gives 1 << 2 = 4. Capital
// letters only.
DWORD unitOf(char letter) { return 1u << (letter - 'A'); }

// A letter that no drive has.
char unusedLetter()
{
    const DWORD drives = ::GetLogicalDrives();
    for (char letter = 'Y'; letter > 'D'; --letter)
        if (!(drives & unitOf(letter)))
            return letter;
    // The caller takes 0 as nothing to test.
    return 0;
}

class Win32DiskArrivalsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window_ = arrivalsWindow();
        ASSERT_NE(window_, nullptr) << "the window that hears the arrivals was not made";
    }

    // Sent as the system sends it: a message that carries its data cannot be posted.
    void send(WPARAM event, DWORD deviceType, DWORD units, DWORD size = sizeof(DEV_BROADCAST_VOLUME))
    {
        // A local is enough, as SendMessageW returns only after the window has handled the
        // message.
        DEV_BROADCAST_VOLUME volume{size, deviceType, 0, units, 0};
        ::SendMessageW(window_, WM_DEVICECHANGE, event, reinterpret_cast<LPARAM>(&volume));
    }

    std::vector<MountedFileSystem> told() { return std::exchange(told_, {}); }

    // Declared before arrivals_, so it is there before the service can call back and goes after
    // it.
    std::vector<MountedFileSystem> told_;
    std::unique_ptr<DiskArrivals> arrivals_ =
        makeSystemDiskArrivals([this](const MountedFileSystem& fileSystem) { told_.push_back(fileSystem); });
    HWND window_ = nullptr;
};

TEST_F(Win32DiskArrivalsTest, EachArrivedVolumeIsToldWithTheIdentityItsFoldersReport)
{
    // One message carries two volumes, which are told in letter order.
    send(DBT_DEVICEARRIVAL, DBT_DEVTYP_VOLUME, unitOf('C') | unitOf('Z'));
    const std::vector<MountedFileSystem> expected = {{volumeIdOfFolder("C:\\"), "C:\\"},
                                                     {volumeIdOfFolder("Z:\\"), "Z:\\"}};
    EXPECT_FALSE(expected[0].volumeId.empty());
    EXPECT_EQ(told(), expected);
}

TEST_F(Win32DiskArrivalsTest, OtherDeviceNewsAndVolumesThatCannotBeAskedAreNotTold)
{
    send(DBT_DEVICEREMOVECOMPLETE, DBT_DEVTYP_VOLUME, unitOf('C'));
    send(DBT_DEVICEARRIVAL, DBT_DEVTYP_PORT, unitOf('C'));
    ::SendMessageW(window_, WM_DEVICECHANGE, DBT_DEVNODES_CHANGED, 0);
    // The stated size ends before the unit mask, so C must not be read from it.
    send(DBT_DEVICEARRIVAL, DBT_DEVTYP_VOLUME, unitOf('C'), sizeof(DEV_BROADCAST_HDR));  // cut short
    if (const char letter = unusedLetter())
        send(DBT_DEVICEARRIVAL, DBT_DEVTYP_VOLUME, unitOf(letter));
    EXPECT_TRUE(told().empty());
}

}  // namespace
}  // namespace nimbra::os
