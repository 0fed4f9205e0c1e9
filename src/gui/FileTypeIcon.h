#pragma once

#include <QIcon>
#include <QString>

namespace nimbra::gui {

// Called once at GUI start, after the QApplication exists: offscreen and on a bare
// X server Qt finds no icon theme by itself, so it is pointed at the system's icon
// folders with Adwaita as the theme of last resort.
void setUpIconTheme();

// The theme icon that stands for files of this name's type: the executable icon for
// programs, else the MIME type's own icon, its generic icon, then the plain-file icon.
// Empty when the theme has none of them.
QString fileTypeIconName(const QString& fileName);

// The icon of fileTypeIconName, or a drawn stand-in when no theme has it.
QIcon fileTypeIcon(const QString& fileName);

// The drawn stand-ins: a page, or a program window.
QIcon drawnFileIcon(bool executable);

}  // namespace nimbra::gui
