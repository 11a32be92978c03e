#pragma once

#include <QDate>
#include <QList>
#include <array>
#include <optional>

// The fill a day cell is designed to have: the Sunday column red, the Saturday column aqua, the other
// days the face colour, and a cell without a day grey. The grid and the printout both paint these.
enum class DesignedFill { Weekday, Sunday, Saturday, NoDay };

// One page of the month grid, as QCalendarModel holds the shown month for QCalendarWidget: 42 cells
// in six weeks of seven, index = row × 7 + column with Sunday as column 0, and the days of one month
// laid in them from the column of the 1st's weekday on. An empty page shows no day (a rendering that
// failed, or none yet). A value: the main window keeps the page it shows, and whatever paints,
// prints, searches or opens a day reads it there, never the cells.
class MonthPage {
public:
    static constexpr int cellCount = 42;

    // A page that shows no day.
    MonthPage() = default;
    // The page of `month` (1–12) of `year` (1–9999).
    MonthPage(int year, int month);

    bool isEmpty() const { return !first_.isValid(); }
    // The year and month shown; 0 for an empty page.
    int year() const { return first_.isValid() ? first_.year() : 0; }
    int month() const { return first_.isValid() ? first_.month() : 0; }
    // The 1st and the last day shown, or invalid dates for an empty page.
    QDate firstDay() const { return first_; }
    QDate lastDay() const { return first_.isValid() ? first_.addDays(first_.daysInMonth() - 1) : QDate(); }
    // Every day shown, from the 1st on.
    QList<QDate> days() const;

    // The day `cell` shows, or an invalid date for a cell that shows none (or an index outside 0–41).
    QDate dateAt(int cell) const;
    // The cell that shows `day`, if the page shows it.
    std::optional<int> cellOf(QDate day) const;

    // The designed fill of a cell: its column's, or grey for a cell without a day.
    DesignedFill fillAt(int cell) const;
    // The designed fill of a column's days (0 = Sunday).
    static DesignedFill fillOfColumn(int column);

    bool operator==(const MonthPage &) const = default;

private:
    // The cell of the 1st.
    int firstCell() const { return first_.dayOfWeek() % 7; }

    QDate first_;
};
