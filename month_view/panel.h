#pragma once

#include "month_view/cell_colors.h"

#include <QWidget>

// A panel: paints its own colour with a raised edge and centres its caption. Day cells also carry a
// Tag (the date key of the day shown) and are clickable; a cell that shows a day takes keyboard
// focus, and Enter or Space on it does what a click does.
class Panel : public QWidget {
    Q_OBJECT
public:
    explicit Panel(QWidget *parent = nullptr);

    QString caption() const { return caption_; }
    void setCaption(const QString &caption);

    TColor color() const { return color_; }
    void setColor(TColor color);

    qint32 Tag = 0;

    // Makes the panel a day cell: clickable, and focusable while it shows a day.
    void setClickable(bool clickable);

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void updateFocusPolicy();

    QString caption_;
    TColor color_ = clBtnFace;
    bool clickable_ = false;
};
