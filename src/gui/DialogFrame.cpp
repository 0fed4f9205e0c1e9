#include "gui/DialogFrame.h"

#include <QDialog>
#include <QFont>
#include <QGuiApplication>
#include <QScreen>

namespace nimbra::gui {

namespace {

QFont dialogFont()
{
    // The Japanese Windows face first; fontconfig systems take the first CJK face they have.
    QFont font;
    font.setFamilies({QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("MS PGothic"),
                      QStringLiteral("Noto Sans CJK JP"), QStringLiteral("Noto Sans JP")});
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
    window.move(area.center() - window.rect().center());
}

}  // namespace nimbra::gui
