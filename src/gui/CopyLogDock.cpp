/*
 * Shows the run's log as read-only text in a dock widget. Single lines and batches take the same
 * path through appendLines(), and closing the window leaves the text alone and is announced by
 * closed().
 */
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
    setObjectName(QStringLiteral("LogForm"));
    setFeatures(DockWidgetClosable | DockWidgetMovable | DockWidgetFloatable);

    text_ = new QPlainTextEdit(this);
    text_->setObjectName(QStringLiteral("RichEdit1"));
    text_->setReadOnly(true);
    text_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    text_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    text_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Otherwise the document would record undo steps for text nobody can edit.
    text_->setUndoRedoEnabled(false);
    setWidget(text_);

    // The size it takes when first dragged out of the dock site.
    connect(this, &QDockWidget::topLevelChanged, this, [this](bool floating) {
        // Only the first time: later the window keeps the size the user gave it.
        if (floating && !resizedWhenFloating_) {
            resizedWhenFloating_ = true;
            resize(kFloatingWidth, kFloatingHeight);
        }
    });
}

void CopyLogDock::clear() { text_->clear(); }

void CopyLogDock::appendLine(const std::string& line) { appendLines({QString::fromStdString(line)}); }

void CopyLogDock::appendLines(const QStringList& lines)
{
    // Appending an empty text would still add a blank line.
    if (!lines.isEmpty())
        text_->appendPlainText(lines.join(QLatin1Char('\n')));
}

QString CopyLogDock::text() const { return text_->toPlainText(); }

void CopyLogDock::closeEvent(QCloseEvent* event)
{
    QDockWidget::closeEvent(event);
    // The base class may leave the event refused, and then the window stays open.
    if (event->isAccepted())
        emit closed();
}
