// SPDX-License-Identifier: GPL-3.0-or-later
#include "monitor/shape.h"

#include <QPainter>

TShape::TShape(QWidget *parent)
    : QWidget(parent)
{
    // A fixed size policy keeps the lamp at its 32 by 18 sizeHint in any layout.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void TShape::setBrushColor(const QColor &color)
{
    // An unchanged colour queues no paint at all.
    if (color == m_color)
        return;
    m_color = color;
    update();
}

void TShape::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(m_color);
    // Inset by half a pixel, the 1-pixel pen's outline falls on pixel centres inside the widget
    // instead of being clipped at its edges.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.drawRoundedRect(box, 5, 5);
}
