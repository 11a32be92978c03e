#pragma once

#include <QByteArray>
#include <array>

// A file's new content as its old bytes with one range replaced: what a save writes, in three pieces
// so that the untouched bytes are written straight from the old content without a copy.
struct FileSplice {
    QByteArray base;
    qsizetype offset = 0;
    qsizetype removed = 0;
    QByteArray inserted;

    std::array<QByteArrayView, 3> pieces() const
    {
        return {QByteArrayView(base).first(offset), QByteArrayView(inserted),
                QByteArrayView(base).sliced(offset + removed)};
    }

    // The new content in one array, for an edit that goes on from it.
    QByteArray applied() const
    {
        QByteArray content;
        content.reserve(base.size() - removed + inserted.size());
        for (const QByteArrayView piece : pieces())
            content.append(piece);
        return content;
    }
};
