#pragma once

#include <QString>

#include <functional>

class QComboBox;
class QWidget;

namespace nimbra::gui {

// Qt's own texts (the stock dialogs' buttons, the text boxes' context menus) in Japanese,
// like the rest of the program when it speaks Japanese. Call once, after the QApplication exists; false when the
// system has no Japanese translation of Qt.
bool loadQtTranslation();

// The desktop's folder picker where the platform offers one, else Qt's own, opened at
// `startFolder`. Gives the chosen folder, or an empty text when cancelled.
QString pickFolderWithDialog(QWidget* owner, const QString& title, const QString& startFolder);

// A folder dragged from a file manager onto `box` fills it: `dropped` gets its local path.
// `isFolder` decides what may be dropped; other dragged files are refused, and dragged
// text keeps the box's ordinary behaviour.
void acceptFolderDrops(QComboBox& box, std::function<bool(const QString&)> isFolder,
                       std::function<void(const QString&)> dropped);

}  // namespace nimbra::gui
