#include "gui/CopyLogDock.h"

#include "gui/UiText.h"

#include <QCloseEvent>
#include <QPlainTextEdit>

namespace {
constexpr int kFloatingWidth = 585;
constexpr int kFloatingHeight = 211;
}  // namespace

CopyLogDock::CopyLogDock(QWidget* parent) : QDockWidget(nimbra::gui::uiText(nimbra::texts::Id::CopyLogWindow), parent)
{
    setObjectName(QStringLiteral("copyLogDock"));
    setFeatures(DockWidgetClosable | DockWidgetMovable | DockWidgetFloatable);

    logText_ = new QPlainTextEdit(this);
    logText_->setObjectName(QStringLiteral("logText"));
    logText_->setReadOnly(true);
    logText_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    logText_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    logText_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    logText_->setUndoRedoEnabled(false);
    setWidget(logText_);

    // The size it takes when first dragged out of the dock site.
    connect(this, &QDockWidget::topLevelChanged, this, [this](bool floating) {
        if (floating && !resizedWhenFloating_) {
            resizedWhenFloating_ = true;
            resize(kFloatingWidth, kFloatingHeight);
        }
    });
}

void CopyLogDock::clear() { logText_->clear(); }

void CopyLogDock::appendLine(const std::string& line) { appendLines({QString::fromStdString(line)}); }

void CopyLogDock::appendLines(const QStringList& lines)
{
    if (!lines.isEmpty())
        logText_->appendPlainText(lines.join(QLatin1Char('\n')));
}

QString CopyLogDock::text() const { return logText_->toPlainText(); }

void CopyLogDock::closeEvent(QCloseEvent* event)
{
    QDockWidget::closeEvent(event);
    // The base class may leave the event refused, and then the window stays open.
    if (event->isAccepted())
        emit closed();
}
