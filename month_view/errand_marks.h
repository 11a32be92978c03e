#pragma once

#include "month_view/panel.h"

class ErrandStore;

// Marks each shown day that holds an errand (the dot, and the errand's first lines as its tooltip and
// description) from one read of the errand file; a cell that shows no day carries no mark.
void showErrandMarks(const ErrandStore &errands, const DayCells &cells);
