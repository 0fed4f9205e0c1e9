#pragma once

#include "core/settings/CompanionSettings.h"
#include "core/settings/IniFile.h"

#include <cstdint>
#include <string>

namespace nimbra {

class CopySettings;

// The keys of the settings file's section "MainFormPos" as the start-up placement reads them.
struct MainWindowPosition {
    std::int32_t code = 0;
    std::int32_t top = 0;
    std::int32_t left = 0;
    std::int32_t width = 430;
    std::int32_t height = 500;
};

// The main window's bounds in pixels at exit.
struct WindowBounds {
    std::int32_t top = 0;
    std::int32_t left = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
};

// Everything the program keeps from one start to the next, read into the settings
// model at start-up and written back from it at exit. Every write goes to disk at once
// and may raise PlatformError; the writes before a refused one stay written.
class AppSettings {
public:
    AppSettings(os::FileSystem& fs, std::string settingsFile);

    IniFile& file() { return file_; }

    // --- start-up, in the order the windows are created ---

    // The five main switches (each on when absent), then the dependent-control rule.
    void loadMainSwitches(CopySettings& settings);
    // The stored eject drive (a device name), "0" when none is stored.
    std::string readMediaDrive();
    MainWindowPosition readMainWindowPosition();
    // Key "01" of each side becomes its box's text; the lists close up over empty keys.
    void loadFolderHistory(CopySettings& settings);
    // The options dialog's loading steps; a stored script mode locks the main controls.
    void loadOptions(CopySettings& settings);
    // The three loads above that fill the settings model, in start-up order.
    void loadCopySettings(CopySettings& settings);
    // The model's values as the file holds them now (another process may have saved
    // others since they were loaded), without the start-up steps of the enabled flags: a
    // switch that changes runs its handler, as any change does.
    void reloadCopySettings(CopySettings& settings);

    // --- the start-up position dialog ---

    std::int32_t readStartupPosition();
    void writeStartupPosition(std::int32_t code);

    // --- the companion's dialog ---

    // Values out of range read as their defaults.
    CompanionSettings readCompanionSettings();
    void writeCompanionSettings(const CompanionSettings& companion);

    // --- exit ---

    // Selection, MediaDrive, Option, the histories and the bounds, in this order.
    void saveAtExit(const CopySettings& settings, const std::string& drive, const WindowBounds& bounds);
    // The first ten entries of each list, alternating sides; keys above a list's length
    // are left as they are.
    void saveFolderHistory(const CopySettings& settings);

private:
    void saveMainSwitches(const CopySettings& settings);
    void saveOptions(const CopySettings& settings);
    void saveBounds(const WindowBounds& bounds);

    IniFile file_;
};

}  // namespace nimbra
