#include "month_view/panel.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

Panel::Panel(QWidget *parent) : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
}

void Panel::setCaption(const QString &caption)
{
    if (caption_ == caption)
        return;
    caption_ = caption;
    updateFocusPolicy();
    update();
}

void Panel::setColor(TColor color)
{
    if (color_ == color)
        return;
    color_ = color;
    update();
}

void Panel::setClickable(bool clickable)
{
    clickable_ = clickable;
    updateFocusPolicy();
}

void Panel::updateFocusPolicy()
{
    // Only a cell that shows a day is worth a tab stop.
    setFocusPolicy(clickable_ && !caption_.isEmpty() ? Qt::StrongFocus : Qt::NoFocus);
}

void Panel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRect area = rect();
    painter.fillRect(area, toQColor(color_, palette()));

    // Raised edge: light on the top and left, shadow on the bottom and right.
    painter.setPen(palette().color(QPalette::Light));
    painter.drawLine(area.topLeft(), area.topRight());
    painter.drawLine(area.topLeft(), area.bottomLeft());
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawLine(area.bottomLeft(), area.bottomRight());
    painter.drawLine(area.topRight(), area.bottomRight());

    if (!caption_.isEmpty()) {
        painter.setPen(palette().color(QPalette::ButtonText));
        painter.drawText(area, Qt::AlignCenter, caption_);
    }
    if (hasFocus()) {
        QPen focusPen(palette().color(QPalette::WindowText), 1, Qt::DotLine);
        painter.setPen(focusPen);
        painter.drawRect(area.adjusted(3, 3, -4, -4));
    }
}

void Panel::mouseReleaseEvent(QMouseEvent *event)
{
    if (clickable_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
    QWidget::mouseReleaseEvent(event);
}

void Panel::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    if (clickable_ && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)) {
        emit clicked();
        return;
    }
    QWidget::keyPressEvent(event);
}
