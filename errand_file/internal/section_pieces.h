#pragma once

#include "errand_file/file_snapshot.h"

#include <QByteArray>
#include <functional>

class IniDocument;
class ReadBuffer;

// Reads the errand file at `path` (the system's bytes) a piece at a time through `buffer`, so that
// reading a file of any size takes no more memory than one piece: once through to decide its encoding
// (unless a byte order mark decides it at once), then again, calling `visit` with each piece as a
// document of whole sections, in the file's order, until it returns false. A piece is the buffer's
// piece size or less; a section longer than that makes the buffer grow to hold it, and a UTF-16 file is
// one piece.
//
// `finalLink` says whether a symbolic link at the path's end is followed (FileSnapshot::open).
//
// Returns Read when the walk ended with the file's content still of the version it had when opened
// (FileSnapshot::contentOutcomeNow); any other outcome as FileSnapshot gives it (Changed: what `visit`
// saw may mix two versions of the file).
FileSnapshot::Outcome readSectionPieces(const QByteArray &path, ReadBuffer &buffer,
                                        const std::function<bool(const IniDocument &)> &visit,
                                        FinalLink finalLink = FinalLink::Followed);
