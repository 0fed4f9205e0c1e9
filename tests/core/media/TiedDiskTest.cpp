#include "support/TempDir.h"

#include "core/common/CopySettings.h"
#include "core/media/TiedDisk.h"
#include "core/settings/DestinationRecords.h"
#include "os/FileSystem.h"

namespace nimbra::test {
namespace {

// Destinations remembered on two disks; the job's folders are given the way a person or a
// script line writes them, and matched the way the run keys its records.
class TiedDiskTest : public ::testing::Test {
protected:
    TiedDiskTest()
    {
        remember(tmp.folder("stick/Photos"), "uuid:STICK");
        remember(tmp.folder("home/Backup"), "uuid:OTHER");
        remember(tmp.folder("unnamed"), "");
    }

    void remember(const std::string& destination, const std::string& volume)
    {
        std::error_code error;
        ASSERT_TRUE(records.update(destination, diskFields({volume, "vfat"}), error));
    }

    std::string scriptFile(const std::string& lines)
    {
        const fs::path path = tmp.path() / "job.txt";
        writeFile(path, lines);
        settings.set(Switch::ScriptFileLoad, true);
        settings.setText(TextField::ScriptFileName, nativeText(path));
        return nativeText(path);
    }

    // A script job line to `destination`.
    std::string jobLine(const std::string& destination) const
    {
        return "0,\"" + tmp.folder("src") + "\",\"" + destination + "\",1,1,0,0,0,0,0,0,0\n";
    }

    bool tiedTo(const std::string& volume)
    {
        return isTiedDisk(records, jobDestinations(settings, *fsys, clock), volume, kSeparator);
    }

    TempDir tmp;
    std::unique_ptr<os::FileSystem> fsys = os::makeNativeFileSystem();
    FixedClock clock{0};
    DestinationRecords records{*fsys, nativeText(tmp.path() / "destinations.txt")};
    CopySettings settings;
};

TEST_F(TiedDiskTest, TheFolderPairIsTiedToTheDiskItsDestinationWasRememberedOn)
{
    const std::string photos = tmp.folder("stick/Photos");
    // Typed without its trailing separator, with "/" and from the home folder: the run's key all the same.
    const ScopedEnv home(kHomeVariable, nativeText(tmp.path() / "stick").c_str());
    for (const std::string& typed : {photos, photos.substr(0, photos.size() - 1), std::string("~/Photos")}) {
        settings.setText(TextField::DestFolder, typed);
        EXPECT_TRUE(tiedTo("uuid:STICK")) << typed;
        EXPECT_FALSE(tiedTo("uuid:OTHER")) << typed;
    }
}

TEST_F(TiedDiskTest, UnrelatedOrUnknownDisksAreTiedToNothing)
{
    settings.setText(TextField::DestFolder, tmp.folder("stick/Photos"));
    for (const char* volume : {"uuid:stick", "uuid:STICK2", "", "STICK"})
        EXPECT_FALSE(tiedTo(volume)) << volume;
    // No record, or a record whose disk could not be named.
    for (const char* destination : {"never/written", "unnamed"}) {
        settings.setText(TextField::DestFolder, tmp.folder(destination));
        EXPECT_FALSE(tiedTo("uuid:STICK")) << destination;
        EXPECT_FALSE(tiedTo("")) << destination;
    }
    settings.setText(TextField::DestFolder, "");
    EXPECT_FALSE(tiedTo(""));
}

TEST_F(TiedDiskTest, AScriptIsTiedToTheDiskOfAnyOfItsJobs)
{
    // The folder pair of the window does not count in script mode.
    settings.setText(TextField::DestFolder, tmp.folder("home/Backup"));
    scriptFile("# photos, then the backup\n" + jobLine(tmp.folder("elsewhere")) + "\npause \"Insert the disk\"\n"
               + jobLine(tmp.folder("stick/Photos")));
    EXPECT_TRUE(tiedTo("uuid:STICK"));
    EXPECT_FALSE(tiedTo("uuid:OTHER"));
}

TEST_F(TiedDiskTest, AScriptLineThatDoesNotReadOrAScriptThatCannotBeReadTiesNothing)
{
    // The line's folders are read before the field that fails: they count no more for that.
    std::string unreadable = jobLine(tmp.folder("stick/Photos"));
    unreadable.replace(unreadable.rfind(",0,0,0,0"), 2, ",x");
    scriptFile(unreadable + jobLine(tmp.folder("home/Backup")));
    EXPECT_FALSE(tiedTo("uuid:STICK"));
    EXPECT_TRUE(tiedTo("uuid:OTHER"));

    settings.setText(TextField::ScriptFileName, nativeText(tmp.path() / "missing.txt"));
    EXPECT_TRUE(jobDestinations(settings, *fsys, clock).empty());
}

}  // namespace
}  // namespace nimbra::test
