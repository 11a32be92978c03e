#pragma once

#include <QString>

// Where the errands live: the executable's path with its extension replaced by ".INI". The extension
// is everything from the last "." after the last path separator; a name without "." gets ".INI"
// appended. "/opt/x/hibinowa" -> "/opt/x/hibinowa.INI", "cal.exe" -> "cal.INI".
QString errandFilePathFor(const QString &executablePath);

// The errand file of the running program (QCoreApplication::applicationFilePath()).
QString errandFilePath();
