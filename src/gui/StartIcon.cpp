#include "gui/StartIcon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace nimbra::gui {

namespace {

// Drawn on a 32-unit square whatever the pixmap's size.
void drawStartIcon(QPainter& painter)
{
    QPainterPath page;
    page.moveTo(12, 3);
    page.lineTo(24, 3);
    page.lineTo(30, 9);
    page.lineTo(30, 29);
    page.lineTo(12, 29);
    page.closeSubpath();
    painter.setPen(QPen(QColor(70, 70, 70), 1.2));
    painter.setBrush(Qt::white);
    painter.drawPath(page);
    painter.setPen(QPen(QColor(150, 150, 150), 1));
    for (int y = 14; y <= 25; y += 4)
        painter.drawLine(QPointF(17, y), QPointF(26, y));

    QPainterPath arrow;
    arrow.moveTo(2, 13);
    arrow.lineTo(11, 13);
    arrow.lineTo(11, 7);
    arrow.lineTo(21, 17);
    arrow.lineTo(11, 27);
    arrow.lineTo(11, 21);
    arrow.lineTo(2, 21);
    arrow.closeSubpath();
    painter.setPen(QPen(QColor(20, 100, 40), 1.2));
    painter.setBrush(QColor(40, 170, 70));
    painter.drawPath(arrow);
}

}  // namespace

QIcon startIcon()
{
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(size / 32.0, size / 32.0);
        drawStartIcon(painter);
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

}  // namespace nimbra::gui
