/*
 * Chooses an icon for a file from its name alone. The name gives a MIME type, the type a list of
 * icon names, and the first name the current theme knows wins; when none is known, a 32 by 32
 * picture is painted instead. The lookups ask Qt's current theme, so setUpIconTheme has to run
 * before them.
 */
#include "gui/FileTypeIcon.h"

#include <QDir>
#include <QMimeDatabase>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QStandardPaths>

namespace nimbra::gui {

namespace {

const QString kExecutableIcon = QStringLiteral("application-x-executable");
const QString kFallbackTheme = QStringLiteral("Adwaita");

bool isExecutable(const QString& fileName, const QMimeType& type)
{
    // Tested before the MIME type, so that a name such as SETUP.EXE counts as a program whatever
    // the MIME database says of it.
    if (fileName.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive))
        return true;
    // inherits also accepts types derived from these, not just exact matches.
    for (const char* name : {"application/x-executable", "application/x-sharedlib", "application/x-ms-dos-executable",
                             "application/x-msdownload", "application/vnd.microsoft.portable-executable"})
        if (type.inherits(QLatin1String(name)))
            return true;
    return false;
}

struct FileType {
    bool executable = false;
    QStringList iconNames;  // best first
};

FileType fileTypeOf(const QString& fileName)
{
    // MatchExtension looks at the name only: the file is not opened and need not exist.
    QMimeType type = QMimeDatabase().mimeTypeForFile(fileName, QMimeDatabase::MatchExtension);
    if (isExecutable(fileName, type))
        return {true, {kExecutableIcon}};
    return {false,
            {type.iconName(), type.genericIconName(), QStringLiteral("text-x-generic"), QStringLiteral("unknown")}};
}

QString firstThemeIcon(const QStringList& names)
{
    for (const QString& name : names)
        if (!name.isEmpty() && QIcon::hasThemeIcon(name))
            return name;
    return {};
}

// A theme counts as present when a search folder holds its index.theme, so the search paths must
// be complete before this is asked.
bool themeFound(const QString& theme)
{
    for (const QString& folder : QIcon::themeSearchPaths())
        if (QDir(folder).exists(theme + QStringLiteral("/index.theme")))
            return true;
    return false;
}

QStringList systemIconFolders()
{
    QStringList folders = QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("icons"),
                                                    QStandardPaths::LocateDirectory);
    // These may repeat folders located above; setUpIconTheme drops the duplicates while merging.
    folders << QStringLiteral("/usr/share/icons") << QStringLiteral("/usr/local/share/icons");
    return folders;
}

void drawPage(QPainter& painter)
{
    const qreal fold = 8;
    QPainterPath page;
    page.moveTo(6, 2);
    page.lineTo(26 - fold, 2);
    page.lineTo(26, 2 + fold);
    page.lineTo(26, 30);
    page.lineTo(6, 30);
    page.closeSubpath();
    painter.setPen(QPen(QColor(90, 90, 90), 1));
    painter.setBrush(Qt::white);
    painter.drawPath(page);
    painter.setBrush(QColor(210, 210, 210));
    // The folded corner fills the cut in the outline: the triangle (18,2), (18,10), (26,10).
    painter.drawPolygon(QPolygonF({{26 - fold, 2}, {26 - fold, 2 + fold}, {26, 2 + fold}}));
    painter.setPen(QPen(QColor(150, 150, 150), 1));
    // Four text lines, at y = 14, 18, 22 and 26, inside the page that ends at 30.
    for (int y = 14; y <= 26; y += 4)
        painter.drawLine(QPointF(10, y), QPointF(22, y));
}

void drawProgramWindow(QPainter& painter)
{
    QRectF frame(3, 5, 26, 22);
    painter.setPen(QPen(QColor(60, 60, 60), 1));
    painter.setBrush(Qt::white);
    painter.drawRect(frame);
    painter.setBrush(QColor(40, 80, 170));
    painter.drawRect(QRectF(frame.left(), frame.top(), frame.width(), 5));
    painter.setBrush(QColor(200, 200, 200));
    painter.drawRect(QRectF(7, 14, 8, 9));
}

}  // namespace

void setUpIconTheme()
{
    QStringList folders = QIcon::themeSearchPaths();
    for (const QString& folder : systemIconFolders())
        if (!folders.contains(folder))
            folders << folder;
    QIcon::setThemeSearchPaths(folders);
    QIcon::setFallbackThemeName(kFallbackTheme);
    // Without a desktop the platform names no theme (or only hicolor, which has no file icons).
    QString theme = QIcon::themeName();
    // The platform's theme stays when its index.theme is found, and also when Adwaita is missing,
    // since switching would then gain nothing.
    if ((theme.isEmpty() || theme == QLatin1String("hicolor") || !themeFound(theme)) && themeFound(kFallbackTheme))
        QIcon::setThemeName(kFallbackTheme);
}

QString fileTypeIconName(const QString& fileName) { return firstThemeIcon(fileTypeOf(fileName).iconNames); }

QIcon fileTypeIcon(const QString& fileName)
{
    FileType type = fileTypeOf(fileName);
    QString name = firstThemeIcon(type.iconNames);
    return name.isEmpty() ? drawnFileIcon(type.executable) : QIcon::fromTheme(name);
}

QIcon drawnFileIcon(bool executable)
{
    QPixmap pixmap(32, 32);
    // A new pixmap's contents are undefined until filled.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    if (executable)
        drawProgramWindow(painter);
    else
        drawPage(painter);
    // Painting must be finished before the pixmap is handed to the icon.
    painter.end();
    return QIcon(pixmap);
}

}  // namespace nimbra::gui
