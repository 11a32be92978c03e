#pragma once

#include <QByteArray>
#include <optional>

// Paths here are the bytes the system gives and takes, never decoded: a folder whose name is not
// valid UTF-8 (a name written on an older system in EUC-JP or Shift_JIS) still names that folder.

// Where the errands live: the executable's path with its extension replaced by ".INI". The extension
// is everything from the last "." after the last "/"; a name without "." gets ".INI" appended.
// "/opt/x/hibinowa" -> "/opt/x/hibinowa.INI", "cal.exe" -> "cal.INI".
QByteArray errandFilePathFor(const QByteArray &executablePath);

// The folder a path names a file in: up to its last "/" ("/" for a file in the root, "." for a bare
// name), and the name after it. "/opt/x/hibinowa.INI" -> "/opt/x", "hibinowa.INI".
QByteArray folderOf(const QByteArray &path);
QByteArray fileNameOf(const QByteArray &path);

// The path of the running program's executable, as the kernel started it (the link /proc/self/exe).
// An executable replaced or removed while the program runs still names its path. nullopt when the
// kernel cannot tell.
std::optional<QByteArray> executablePath();

// The errand file of the running program, beside the executable the kernel started (the link
// /proc/self/exe). An executable replaced or removed while the program runs still names its folder.
// nullopt when the kernel cannot tell the executable's path; nothing may then be saved anywhere.
std::optional<QByteArray> errandFilePath();
