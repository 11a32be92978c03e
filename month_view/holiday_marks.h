#pragma once

#include "calendar_rules/month_page.h"
#include "month_view/panel.h"

// Gives each shown day that is a national holiday its name (a red number, the name in its tooltip and
// description), and every other cell none.
void showHolidays(const MonthPage &page, const DayCells &cells);
