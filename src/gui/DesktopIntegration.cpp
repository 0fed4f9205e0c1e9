#include "gui/DesktopIntegration.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDropEvent>
#include <QFileDialog>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QLocale>
#include <QMimeData>
#include <QTranslator>
#include <QUrl>

namespace nimbra::gui {

namespace {

class FolderDropFilter : public QObject {
public:
    FolderDropFilter(QObject* parent, std::function<bool(const QString&)> isFolder,
                     std::function<void(const QString&)> dropped)
        : QObject(parent), isFolder_(std::move(isFolder)), dropped_(std::move(dropped))
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop: break;
        default: return QObject::eventFilter(watched, event);
        }
        auto* drag = static_cast<QDropEvent*>(event);
        if (!drag->mimeData()->hasUrls())
            return false;
        // A file manager's drag also carries the addresses as text, which the box's own
        // handling would paste: dragged files are the filter's alone.
        const QString folder = droppedFolder(*drag->mimeData());
        if (folder.isEmpty()) {
            drag->ignore();
            return true;
        }
        drag->acceptProposedAction();
        if (event->type() == QEvent::Drop)
            dropped_(folder);
        return true;
    }

private:
    QString droppedFolder(const QMimeData& data) const
    {
        const QList<QUrl> urls = data.urls();
        if (urls.isEmpty() || !urls.front().isLocalFile())
            return {};
        const QString path = urls.front().toLocalFile();
        return isFolder_(path) ? path : QString();
    }

    std::function<bool(const QString&)> isFolder_;
    std::function<void(const QString&)> dropped_;
};

}  // namespace

bool loadQtTranslation()
{
    // Qt's parts speak the program's language, not only the system's.
    // Qt's own folder, else translations/ beside the program, as a Windows folder ships it.
    auto* translator = new QTranslator(QCoreApplication::instance());
    const QLocale japanese(QLocale::Japanese, QLocale::Japan);
    for (const QString& folder : {QLibraryInfo::path(QLibraryInfo::TranslationsPath),
                                  QCoreApplication::applicationDirPath() + QStringLiteral("/translations")}) {
        if (translator->load(japanese, QStringLiteral("qtbase"), QStringLiteral("_"), folder))
            return QCoreApplication::installTranslator(translator);
    }
    delete translator;
    return false;
}

QString pickFolderWithDialog(QWidget* owner, const QString& title, const QString& startFolder)
{
    // Native unless the application forbids it: the platform theme (GTK, KDE) or the desktop
    // portal supplies the picker, and Qt's own dialog stands in where neither does.
    return QFileDialog::getExistingDirectory(owner, title, startFolder, QFileDialog::ShowDirsOnly);
}

void acceptFolderDrops(QComboBox& box, std::function<bool(const QString&)> isFolder,
                       std::function<void(const QString&)> dropped)
{
    auto* filter = new FolderDropFilter(&box, std::move(isFolder), std::move(dropped));
    box.setAcceptDrops(true);
    box.installEventFilter(filter);
    if (QLineEdit* edit = box.lineEdit()) {
        edit->setAcceptDrops(true);
        edit->installEventFilter(filter);
    }
}

}  // namespace nimbra::gui
