#pragma once

#include "errand_file/file_snapshot.h"

#include <QByteArray>
#include <QString>
#include <functional>

class IniDocument;
class ReadBuffer;

// What the visitor of a walk over the file reads: of each section it wants, the header and the first
// line of `key`; of any other section, and of the lines before the first, nothing.
struct SectionInterest {
    QString key; // as IniDocument::foldedName gives it
    // Whether the visitor reads the section of this name, as the file writes it (blanks around it
    // dropped). With `whole` false, the name goes on past what was read of it: whether the visitor may
    // read a section whose name begins like this.
    std::function<bool(const QString &section, bool whole)> wants;
};

// Reads the errand file at `path` (the system's bytes) a piece at a time through `buffer`, so that
// reading a file of any size and any lines takes no more memory than one piece: once through to decide
// its encoding (unless a byte order mark decides it at once, or the buffer knows the encoding of this
// version of the file: ReadBuffer::knownEncoding()), then again, calling `visit` with each piece as a
// document of whole lines, in the file's order, until it returns false. A piece is the buffer's piece
// size or less and holds whole sections, each from its header on, after any lines of a section the
// visitor does not read (which belong to none in the document). A walk that read a version of the file
// that speaks for its bytes (FileVersion::settledAt) leaves the buffer knowing its encoding.
//
// A section longer than a piece reaches `visit` in part: when `interest` wants it, its header and its
// first line of the key (with the lines before that line that fit), else nothing, its lines passed
// over as they are read. A line longer than a piece is passed over in parts too, unless the visitor may
// read it: a header whose name `interest` may want, or what may be the line of the key in a section it
// wants (a long errand). Only such a line makes the buffer grow, until it holds the line whole; and a
// UTF-16 file, which is one piece.
//
// `finalLink` says whether a symbolic link at the path's end is followed (FileSnapshot::open).
//
// Returns Read when the walk ended with the file's content still of the version it had when opened
// (FileSnapshot::contentOutcomeNow); any other outcome as FileSnapshot gives it (Changed: what `visit`
// saw may mix two versions of the file).
FileSnapshot::Outcome readSectionPieces(const QByteArray &path, ReadBuffer &buffer, const SectionInterest &interest,
                                        const std::function<bool(const IniDocument &)> &visit,
                                        FinalLink finalLink = FinalLink::Followed);
