#pragma once

#include "month_view/cell_colors.h"
#include "ui_common/display_size.h"

#include <QDate>
#include <QWidget>
#include <array>
#include <optional>

class QPainter;

// A panel: paints its own colour with a raised edge and centres its caption. Day cells also carry a
// Tag (the date key of the day shown) and are clickable; a cell that shows a day takes keyboard
// focus, and Enter or Space on it does what a click does. A day cell can also carry what a glance
// should tell about its day: today's frame, a holiday's red number and its name in small type at the
// bottom, the day's 六曜 in small type in the top-left corner, and a mark for an errand, whose text
// shows as the tooltip. Screen readers get the holiday and the errand as the cell's description, with
// the lunisolar date and 六曜, and also hear which day is today and when a search has coloured the cell.
//
// An errand's first lines are written under the number in a small size, as many as fit, the last cut with
// 「…」; a day whose errand has no room there (a holiday's name takes it) or whose text is hidden gets a
// dot near the top right corner instead.
//
// The small notes keep clear of what is read elsewhere: the number's middle, the errand's dot near the
// top right corner, today's frame 3 pixels inside the edge, the focus mark 6 pixels inside, and the
// fill at the corners and left of the number.
class Panel : public QWidget {
    Q_OBJECT
public:
    explicit Panel(QWidget *parent = nullptr);

    QString caption() const { return caption_; }
    void setCaption(const QString &caption);

    TColor color() const { return color_; }
    void setColor(TColor color);

    qint32 Tag = 0;

    // The size the window is shown at: the notes, marks and frames grow with it.
    void setDisplaySize(const DisplaySize &size);

    // Makes the panel a day cell: clickable, and focusable while it shows a day.
    void setClickable(bool clickable);
    bool isClickable() const { return clickable_; }

    // What the cell tells about its day besides the number; an empty text is none.
    void setToday(bool today);
    bool isToday() const { return today_; }
    void setHolidayName(const QString &name);
    QString holidayName() const { return holidayName_; }
    void setErrand(const QString &errand);
    // The texts of the repeats that fall on the day, shown after its own errand as if part of it; the
    // tooltip and the description mark each 「（繰り返し）」.
    void setRepeats(const QStringList &repeats);
    QStringList repeats() const { return repeats_; }
    // The day holds an errand or a repeat: their first lines are shown under the number, or the mark
    // where none fits.
    bool hasErrandMark() const { return !errand_.isEmpty() || !repeats_.isEmpty(); }
    // Whether the errand's first lines are shown in the cell (「用事をマスに表示」); when not, only the mark.
    void setShowsErrandText(bool shown);
    // The lines of the errand the cell shows under its number, the last cut with 「…」 where more is left;
    // none while the text is hidden, or where no line fits (beside a holiday's name): then the mark shows.
    QStringList errandTextLines() const;
    // The 六曜 drawn in the corner (「先負」) and the lunisolar date spoken with it (「旧暦11月3日 先負」).
    void setLunisolarNote(const QString &rokuyo, const QString &description);
    QString rokuyo() const { return rokuyo_; }
    // Forgets all of them, as for a cell that shows no day.
    void clearDayNotes();

    // Does what a click does, for the keyboard and for assistive technology.
    void press();

signals:
    void clicked();
    // An arrow key on a day cell: the window moves the focus to a neighbouring day.
    void arrowKeyPressed(int key);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void updateFocusPolicy();
    void updateNotes();
    void paintSmallNotes(QPainter &painter);
    void paintErrandText(QPainter &painter, const QStringList &lines);
    // Where the errand's lines go: the room between the number's ink and the holiday's name or the
    // focus mark, and the lines that fit there.
    QRect errandTextArea() const;

    QString caption_;
    TColor color_ = clBtnFace;
    bool clickable_ = false;
    bool today_ = false;
    QString holidayName_;
    QString errand_;
    QStringList repeats_;
    bool showsErrandText_ = true;
    DisplaySize size_;
    // The lines for errand_ at the cell's size, laid out at the first paint after a change.
    mutable std::optional<QStringList> errandTextLines_;
    QString rokuyo_;
    QString lunisolarDescription_;
};

// The 42 day cells of the main window in reading order: index = row × 7 + column, Sunday is column 0.
using DayCells = std::array<Panel *, 42>;

// While any exists, assistive technology sees each day cell as a button with the actions "Press" and
// "SetFocus". The main window keeps one for its life; one window going leaves the cells of another in
// the same process as they were.
class DayCellAccessibility {
public:
    DayCellAccessibility();
    ~DayCellAccessibility();
    DayCellAccessibility(const DayCellAccessibility &) = delete;
    DayCellAccessibility &operator=(const DayCellAccessibility &) = delete;
};
