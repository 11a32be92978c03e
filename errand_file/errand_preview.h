#pragma once

#include <QString>

// An errand shortened for a day cell's tooltip: its first lines, each cut to a readable length, with
// "…" wherever something was left out. Line breaks come out as "\n".
QString errandPreview(const QString &errand);
