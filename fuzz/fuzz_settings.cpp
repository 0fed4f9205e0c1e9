// Settings files from arbitrary bytes: reading must not crash, the start-up loads must
// take whatever the file holds, and a write must change its own key only, read back as
// written, and leave on disk what the program keeps in memory.
//
// Input: the file's bytes, optionally followed by a NUL and the value to write; the
// first byte also chooses the key that is written.
#include "core/common/CopySettings.h"
#include "core/common/Text.h"
#include "core/settings/AppSettings.h"
#include "core/settings/IniFile.h"
#include "os/FileSystem.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace nimbra;

// Works in release builds too, where assert would vanish; the abort is what the fuzzer records as
// a failing input.
void require(bool condition)
{
    if (!condition)
        std::abort();
}

struct Probe {
    const char* section;
    const char* key;
};

// The last four differ from one another by case, by key or by section, to catch a write that lands
// on a neighbour: S/K and s/k name one key, while S/K2 and T/K must stay apart from it.
constexpr Probe kProbes[] = {
    {"Selection", "NewFileCopy"},
    {"Option", "LogFileName"},
    {"Option", "SetExt01"},
    {"MainFormPos", "Pos"},
    {"MainFormPos", "Width"},
    {"SourceDir", "01"},
    {"DestDir", "10"},
    {"MediaDrive", "Drive"},
    {"S", "K"},
    {"s", "k"},
    {"S", "K2"},
    {"T", "K"},
};

// Case does not count in section or key names, so a write to S/K may also change what s/k reads.
bool sameKey(const Probe& a, const Probe& b)
{
    return lowerCase(a.section) == lowerCase(b.section) && lowerCase(a.key) == lowerCase(b.key);
}

// Global because an atexit handler takes no arguments.
std::filesystem::path madeFolder;

void removeMadeFolder()
{
    // The error_code overload keeps remove_all from reporting a failure by exception, which would
    // terminate the program if it left an exit handler.
    std::error_code ignored;
    std::filesystem::remove_all(madeFolder, ignored);
}

// A folder of its own on a memory file system where there is one, since every write
// syncs; removed when the fuzzer ends.
std::string workFolder()
{
    namespace fs = std::filesystem;
    fs::path base = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    // The random number keeps fuzzers that run side by side out of each other's folder.
    madeFolder = base / ("nimbra-fuzz-settings-" + std::to_string(std::random_device{}()));
    fs::create_directories(madeFolder);
    std::atexit(removeMadeFolder);
    return madeFolder.string();
}

void storeFile(os::FileSystem& fs, const std::string& path, const std::string& bytes)
{
    std::error_code error;
    auto writer = fs.createTruncate(path, os::Links::Follow, error);
    // A null writer aborts before it is used, and a short write aborts too, so the checks that
    // follow start from the whole input on disk.
    require(writer && writer->write(bytes.data(), bytes.size(), error) == static_cast<std::int64_t>(bytes.size()));
    require(writer->close(error));
}

// Values come back in the order of kProbes, so index i means the same key in two snapshots. The
// default "<absent>" tells a missing key from an empty value.
std::vector<std::string> readAll(IniFile& file)
{
    std::vector<std::string> values;
    for (const auto& p : kProbes)
        values.push_back(file.iniReadString(p.section, p.key, "<absent>"));
    return values;
}

// Accepts an optional sign and 1 to 18 digits, which fit a long long, so std::stoll cannot throw
// on them. "-12" passes; "-", "" and "1x" do not.
bool isDecimal(const std::string& text)
{
    std::size_t start = !text.empty() && (text[0] == '+' || text[0] == '-') ? 1 : 0;
    if (text.size() == start || text.size() - start > 18)
        return false;
    return text.find_first_not_of("0123456789", start) == std::string::npos;
}

void checkIntegers(IniFile& file)
{
    // Text that is not plain decimal gets no prediction for the integer. A decimal outside 32 bits
    // must yield the default: 3000000000 reads as 7.
    for (const auto& p : kProbes) {
        std::string text = file.iniReadString(p.section, p.key, "");
        std::int32_t value = file.iniReadInteger(p.section, p.key, 7);
        if (isDecimal(text)) {
            long long expected = std::stoll(text);
            bool inRange = expected >= INT32_MIN && expected <= INT32_MAX;
            require(value == (inRange ? expected : 7));
        }
        // A switch is on for exactly "1"; "01", "true" or a missing key reads as off.
        require(file.readSwitch(p.section, p.key, false) == (text == "1"));
    }
}

// What a written value must read back as: a line break would end the entry in the file, so "a\nb"
// is expected as "a b", and "\r\n" as two blanks.
std::string oneLine(std::string value)
{
    for (char& c : value)
        if (c == '\n' || c == '\r')
            c = ' ';
    return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Made once per process and reused; each input truncates the same file, so nothing carries
    // over from the last one.
    static const std::unique_ptr<os::FileSystem> fs = os::makeNativeFileSystem();
    static const std::string path = workFolder() + "/nimbra.ini";

    const std::string input(reinterpret_cast<const char*>(data), size);
    const auto nul = input.find('\0');
    // Without a NUL, find returns npos and substr takes the whole input as the file, with "v" as
    // the value to write.
    const std::string bytes = input.substr(0, nul);
    const std::string value = nul == std::string::npos ? "v" : input.substr(nul + 1);
    // With twelve probes, a first byte of 13 picks index 1. Empty input has no first byte to read
    // and takes index 0.
    const Probe& target = kProbes[size == 0 ? 0 : data[0] % std::size(kProbes)];

    storeFile(*fs, path, bytes);
    {
        AppSettings app(*fs, path);
        CopySettings settings;
        app.loadCopySettings(settings);
        app.readMainWindowPosition();
        app.readMediaDrive();
        require(settings.history(History::Source).size() <= 10);
    }

    IniFile file(*fs, path);
    // Taken before the writes, as the yardstick for the keys that must not change.
    const std::vector<std::string> before = readAll(file);
    checkIntegers(file);

    file.iniWriteString(target.section, target.key, value);
    file.writeSwitch("Selection", "OWCheck", size % 2 == 0);

    // A second object loads the file from disk, so comparing it with the first one's values shows
    // whether memory and disk agree.
    IniFile reread(*fs, path);
    const std::vector<std::string> inMemory = readAll(file);
    require(readAll(reread) == inMemory);
    // No probe names Selection/OWCheck, so the switch written second cannot have replaced this
    // value.
    require(reread.iniReadString(target.section, target.key, "<absent>") == oneLine(value));
    require(reread.readSwitch("Selection", "OWCheck", true) == (size % 2 == 0));
    for (std::size_t i = 0; i < std::size(kProbes); ++i) {
        const Probe& p = kProbes[i];
        // The target's other spelling is left out as well, since s/k rightly changes with S/K.
        if (!sameKey(p, target) && !sameKey(p, {"Selection", "OWCheck"}))
            require(inMemory[i] == before[i]);
    }
    checkIntegers(reread);
    return 0;
}
