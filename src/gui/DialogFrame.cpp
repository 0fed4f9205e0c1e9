#include "gui/DialogFrame.h"

#include "gui/UiText.h"

#include <QDialog>
#include <QFont>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

namespace nimbra::gui {

namespace {

QFont dialogFont()
{
    // The Japanese Windows face first; fontconfig systems take the first CJK face they have.
    QFont font;
    font.setFamilies({QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("MS PGothic"),
                      QStringLiteral("Noto Sans CJK JP"), QStringLiteral("Noto Sans JP")});
    // Pixels, not points, so the text keeps its proportion to the fixed dialog size whatever the
    // screen's DPI.
    font.setPixelSize(12);
    return font;
}

}  // namespace

void setUpDialogFrame(QDialog& dialog, int clientWidth, int clientHeight)
{
    dialog.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    dialog.setFixedSize(clientWidth, clientHeight);
    dialog.setFont(dialogFont());
    dialog.setBackgroundRole(QPalette::Button);
    dialog.setAutoFillBackground(true);
}

void centreOnScreen(QWidget& window)
{
    QWidget* owner = window.parentWidget();
    QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QRect area = screen->availableGeometry();
    // On a 1920 by 1040 area a 487 by 209 dialog moves to (959 - 243, 519 - 104) = (716, 415).
    window.move(area.center() - window.rect().center());
}

QGridLayout* linesOnPitch(int pitch, std::initializer_list<QWidget*> widgets)
{
    auto* lines = new QGridLayout;
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(0);
    int row = 0;
    for (QWidget* widget : widgets) {
        // Two rows, so that the widget may reach into the next line's.
        lines->addWidget(widget, row, 0, 2, 1, Qt::AlignLeft | Qt::AlignTop);
        // With a pitch of 16 the second line starts at 16 even if the first widget is 20 high,
        // since that one spans two rows.
        lines->setRowMinimumHeight(row, pitch);
        ++row;
    }
    return lines;
}

QHBoxLayout* okCancelRow(QDialog& dialog, const char* okName, const char* cancelName)
{
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(17);
    auto* ok =
        new QPushButton(dialog.style()->standardIcon(QStyle::SP_DialogOkButton), uiText(texts::Id::ButtonOk), &dialog);
    ok->setObjectName(QLatin1String(okName));
    ok->setFixedSize(75, 25);
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    row->addWidget(ok);
    auto* cancel = new QPushButton(dialog.style()->standardIcon(QStyle::SP_DialogCancelButton),
                                   uiText(texts::Id::ButtonCancel), &dialog);
    cancel->setObjectName(QLatin1String(cancelName));
    cancel->setFixedSize(75, 25);
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    row->addWidget(cancel);
    return row;
}

}  // namespace nimbra::gui
