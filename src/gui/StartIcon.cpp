/*
 * Paints the icon once for each of five pixel sizes and collects the pixmaps in one QIcon, so that
 * small sizes are drawn as such and not shrunk from a large one.
 */
#include "gui/StartIcon.h"

#include <QPainter>
#include <QPixmap>
#include <QPolygonF>

namespace nimbra::gui {

namespace {

// Drawn on a 32-unit square whatever the pixmap's size.
void drawStartIcon(QPainter& painter)
{
    painter.setPen(QPen(QColor(70, 70, 70), 1.2));
    painter.setBrush(Qt::white);
    painter.drawPolygon(QPolygonF({{12, 3}, {24, 3}, {30, 9}, {30, 29}, {12, 29}}));
    painter.setPen(QPen(QColor(150, 150, 150), 1));
    // Draws three text lines, at y 14, 18 and 22.
    for (int y = 14; y <= 25; y += 4)
        painter.drawLine(QPointF(17, y), QPointF(26, y));

    // The arrow comes after the page so that its tip, at x 21, covers the page's left edge at x
    // 12.
    painter.setPen(QPen(QColor(20, 100, 40), 1.2));
    painter.setBrush(QColor(40, 170, 70));
    painter.drawPolygon(QPolygonF({{2, 13}, {11, 13}, {11, 7}, {21, 17}, {11, 27}, {11, 21}, {2, 21}}));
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
        // At size 16 the factor is 0.5, so the pens get thinner along with the shapes.
        painter.scale(size / 32.0, size / 32.0);
        drawStartIcon(painter);
        // Painting has to end before the pixmap is handed on.
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

}  // namespace nimbra::gui
