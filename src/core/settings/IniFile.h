#pragma once

#include "core/common/StagedFile.h"
#include "os/FileSystem.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nimbra {

// The per-user settings file in the profile (INI) format, read and written key by key.
//
// Section and key names match without regard to case. A value read loses its leading
// and trailing blanks and one pair of enclosing quotes. A write changes one key's line
// (or adds the key, and its section at the end of the file) and leaves every other line
// byte for byte as it was. Each write goes to disk at once and replaces the file
// atomically, so the file is never seen half written; a refused write raises
// PlatformError("<path> に書き込めません").
//
// Other processes (the companion beside the window) write the same file. A read reads the
// file again only when it is another file than the one read last (its status changed: the
// atomic replace makes a new one). A write changes the file as the disk holds it then,
// under a lock beside it (<path>.lock) that every writer takes, so that two writers keep
// each other's keys. A missing or unreadable file reads as empty.
class IniFile {
public:
    IniFile(os::FileSystem& fs, std::string path);

    const std::string& path() const { return path_; }
    // The file is there but could not be read; it is then never written.
    bool unreadable()
    {
        refresh();
        return unreadable_;
    }

    std::string iniReadString(const std::string& section, const std::string& key, const std::string& defaultValue);
    // Decimal with an optional sign, or hexadecimal after "0x", "0X" or "$", in the
    // signed 32-bit range; anything else gives the default.
    std::int32_t iniReadInteger(const std::string& section, const std::string& key, std::int32_t defaultValue);
    void iniWriteString(const std::string& section, const std::string& key, const std::string& value);
    void iniWriteInteger(const std::string& section, const std::string& key, std::int32_t value);

    // Switches are stored as "1" and "0"; only exactly "1" reads as on.
    bool readSwitch(const std::string& section, const std::string& key, bool defaultValue);
    void writeSwitch(const std::string& section, const std::string& key, bool value);

private:
    struct Line {
        enum class Kind { Other, Section, Key };
        Line(std::string text, std::string end);

        std::string text;  // without its line end
        std::string end;   // "\n", "\r\n", or empty for a last line without one
        Kind kind;
        std::string name;  // of a section or key, lower-cased for matching
    };
    using Lines = std::vector<Line>;

    void refresh();
    void load();
    std::string readFromDisk();
    std::optional<std::string> find(std::string_view section, std::string_view key);
    bool holds(std::string_view section, std::string_view key, const std::string& stored) const;
    Lines withValue(const std::string& section, const std::string& key, const std::string& stored) const;
    void store(Lines lines);
    void writeAtomically(const std::string& content);
    std::string serialize(const Lines& lines) const;
    [[noreturn]] void refuse() const;

    os::FileSystem& fs_;
    std::string path_;
    bool loaded_ = false;
    os::FileStatus loadedFrom_;  // what the file was when it was read; kind None when missing
    // A file that is there but cannot be read is never written over: its keys would be lost.
    bool unreadable_ = false;
    std::string byteOrderMark_;  // kept as found, so that the file's form does not change
    Lines lines_;
    TemporaryNames temporaryNames_;
};

}  // namespace nimbra
