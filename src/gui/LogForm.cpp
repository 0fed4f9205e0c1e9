/*
 * A dockable window around a read-only text box that collects the copy log. Lines are appended in
 * batches, and closing the window emits closed, which the main window uses to untick its menu
 * item.
 */
#include "gui/LogForm.h"

#include "gui/UiText.h"

#include <QCloseEvent>
#include <QPlainTextEdit>

namespace {
constexpr int kFloatingWidth = 585;
constexpr int kFloatingHeight = 211;
}  // namespace

TLogForm::TLogForm(QWidget* parent) : QDockWidget(nimbra::gui::uiText(nimbra::texts::Id::CopyLogWindow), parent)
{
    setObjectName(QStringLiteral("LogForm"));
    setFeatures(DockWidgetClosable | DockWidgetMovable | DockWidgetFloatable);

    RichEdit1 = new QPlainTextEdit(this);
    RichEdit1->setObjectName(QStringLiteral("RichEdit1"));
    RichEdit1->setReadOnly(true);
    RichEdit1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    RichEdit1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    RichEdit1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Keeps the document from storing undo steps for the appended lines.
    RichEdit1->setUndoRedoEnabled(false);
    setWidget(RichEdit1);

    // The size it takes when first dragged out of the dock site.
    connect(this, &QDockWidget::topLevelChanged, this, [this](bool floating) {
        // Only the first time: later floats keep the size the user gave the window.
        if (floating && !resizedWhenFloating_) {
            resizedWhenFloating_ = true;
            resize(kFloatingWidth, kFloatingHeight);
        }
    });
}

void TLogForm::clear() { RichEdit1->clear(); }

void TLogForm::appendLine(const std::string& line) { appendLines({QString::fromStdString(line)}); }

void TLogForm::appendLines(const QStringList& lines)
{
    // One append for the whole batch costs one layout update; an empty batch would otherwise add a
    // blank line.
    if (!lines.isEmpty())
        RichEdit1->appendPlainText(lines.join(QLatin1Char('\n')));
}

QString TLogForm::text() const { return RichEdit1->toPlainText(); }

void TLogForm::closeEvent(QCloseEvent* event)
{
    QDockWidget::closeEvent(event);
    // The base class decides first, so a refused close is not announced.
    if (event->isAccepted())
        emit closed();
}
