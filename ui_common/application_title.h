#pragma once

#include <QString>

// The title the program shows in its message boxes: the executable's file name without its folder,
// cut at the first ".", every character after the first in lower case ("CalApp.exe" gives "Calapp").
QString applicationTitleOf(const QString &executablePath);

// applicationTitleOf the running executable.
QString applicationTitle();
