/*
 * Maps the days of one month to the 42 cells of its page and back. Both directions shift by the
 * cell of the 1st, so an empty page, which has no such cell, is turned away first.
 */
#include "calendar_rules/month_page.h"

MonthPage::MonthPage(int year, int month) : first_(year, month, 1) {}

QList<QDate> MonthPage::days() const
{
    QList<QDate> days;
    for (QDate day = first_; day.isValid() && day <= lastDay(); day = day.addDays(1))
        days.append(day);
    return days;
}

QDate MonthPage::dateAt(int cell) const
{
    if (isEmpty() || cell < 0 || cell >= cellCount)
        return {};
    // When the 1st is a Wednesday it sits in cell 3, so cell 2 gives −1 and no day.
    const int offset = cell - firstCell();
    return offset >= 0 && offset < first_.daysInMonth() ? first_.addDays(offset) : QDate();
}

std::optional<int> MonthPage::cellOf(QDate day) const
{
    if (isEmpty() || !day.isValid() || day < first_ || day > lastDay())
        return std::nullopt;
    return firstCell() + int(first_.daysTo(day));
}

DesignedFill MonthPage::fillAt(int cell) const
{
    return dateAt(cell).isValid() ? fillOfColumn(cell % 7) : DesignedFill::NoDay;
}

DesignedFill MonthPage::fillOfColumn(int column)
{
    return column == 0 ? DesignedFill::Sunday : column == 6 ? DesignedFill::Saturday : DesignedFill::Weekday;
}
