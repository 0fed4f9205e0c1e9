#pragma once

namespace nimbra {

// The main window's status bar, left to right.
enum class StatusPanel { SearchCount = 0, FileName = 1, FileSize = 2, CopyCount = 3 };
constexpr int kStatusPanelCount = 4;

}  // namespace nimbra
