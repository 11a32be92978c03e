#pragma once

#include "errand_file/dated_errand.h"
#include "errand_file/file_snapshot.h"
#include "errand_file/internal/read_buffer.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// The errand file as the windows use it: one object for the program's life, built by main() from the
// file's path and handed to both windows (tests hand in one in a temporary folder). Each call opens
// the file, reads or saves, and releases it before returning; nothing is cached between calls but the
// memory that reads go into. Every errand is the "Youzi" value of its day's section.
class ErrandStore {
public:
    // The file at `path`, the system's bytes (errand_file_path.h). nullopt: the program could not tell
    // where its file is; then every day reads empty and every save is refused, so that no errand is
    // ever written anywhere else. With FinalLink::NotFollowed, a symbolic link at the path reads as no
    // file: for a file that others may put there, which is read and never saved.
    explicit ErrandStore(std::optional<QByteArray> path, FinalLink finalLink = FinalLink::Followed)
        : path_(std::move(path)), finalLink_(finalLink)
    {
    }
    // The file at a path given as text, for paths that are valid UTF-8.
    explicit ErrandStore(const QString &path);

    // The path for people to read (the message of a refused save, a title).
    QString path() const;
    // Whether the program knows where its file is.
    bool knowsItsFile() const { return path_.has_value(); }

    // The errand saved under `section` ("YYYYMMDD"), or the empty text. Never fails.
    QString errandOf(const QString &section) const;

    // errandOf for each of `sections`, in their order, from one read of the file.
    QStringList errandsOf(const QStringList &sections) const;

    // Every day that holds a non-empty errand, in the file's order, from one read. Sections that name
    // no day ("YYYYMMDD" of a real date) are left out.
    QList<DatedErrand> allErrands() const;

    // Saves the errand of one day, changing no other byte of the file. Throws the write error
    // AppError("<path> に書き込めません.\n<reason>") when the system refuses; nothing changes then.
    void save(const QString &section, const QString &errand);

    // save(), as long as the day's stored errand is still `opened` (as errandOf() gave it): checked
    // under the save's lock against the bytes the save edits, so that a change another copy of the
    // program or a sync tool made since the day was read is never written over unnoticed. Returns
    // false, saving nothing, when the day holds another errand now. Throws as save() does.
    bool saveIfStill(const QString &section, const QString &opened, const QString &errand);

    // Called after each save that wrote the file, in the order added: for those who must tell the
    // program's own changes from others' (the errand file's watcher), or show what was saved.
    void addAfterSave(std::function<void()> afterSave) { afterSave_.append(std::move(afterSave)); }

    // Saves the errands of many days (section → errand) in one save, as save() saves one: the file
    // holds all of them or, when the save is refused or interrupted, none. Nothing to save touches
    // nothing. Throws as save() does.
    void saveMany(const QMap<QString, QString> &errands);

    // saveMany(), as long as each of those days still holds the errand `seen` gives it (section →
    // errand as errandOf() gave it; a day missing from `seen` must hold none): checked under the save's
    // lock on the bytes the save edits, as saveIfStill() checks one day. Returns false, saving nothing,
    // when any day holds another errand now. Throws as save() does.
    bool saveManyIfStill(const QMap<QString, QString> &errands, const QMap<QString, QString> &seen);

    // Which version of the file is at the path now (file_snapshot.h), looked at without reading a byte:
    // for a reader that keeps what it read and reads again only when the file changed. nullopt when
    // there is nothing to look at: no known path, or no file there that the system lets it see.
    std::optional<FileVersion> versionNow() const;

    // One section's values of several keys, as read.
    struct StoredSection {
        QString section;                      // the name as the file writes it
        QList<std::optional<QString>> values; // of each key asked for, in order; nullopt where the section lacks it
    };
    // Every section whose name begins with `namePrefix` (ASCII case ignored), in the file's order (of
    // sections of one name, the first, as lookups take), with the values of `keys` as errandOf() gives a
    // value (line breaks as CR LF). One walk over the file, read in pieces as every read is. Empty when
    // the file is missing or unreadable.
    //
    // The last of `keys` is the one whose value may be long (a repeat's text; the short keys come
    // before it): a section longer than a piece of a read (ReadBuffer::pieceSize()) is read only as far
    // as the first line of that key, which is read whole however long, and of the lines before it as
    // many as fit in a piece with the header. A key whose line was not read then reads as missing: one
    // after that line, or one before it with more than a piece between.
    QList<StoredSection> sectionsNamed(const QString &namePrefix, const QStringList &keys) const;

    // Stores `values` (one per key of `keys`, as save() takes an errand) under `keys` in `section`, in
    // one save, as long as the section's `keys` still read as `expected` (as sectionsNamed() gave them;
    // all nullopt for a section that must not exist yet), checked under the save's lock as saveIfStill()
    // checks. A key is replaced where it is; a missing key's line follows the section's last key line; a
    // missing section is appended with its keys in the given order. Other keys and sections keep every
    // byte, as save() keeps them (and the file's encoding changes only as a save() of the values would
    // change it). Returns false, saving nothing, when the section reads otherwise now. Throws as save()
    // does; tells the after-save callbacks.
    bool saveSectionIfStill(const QString &section, const QStringList &keys,
                            const QList<std::optional<QString>> &expected, const QStringList &values);

    // Removes `section` (its header line through the line before the next header, or the file's end;
    // of sections of one name, the first) in one save, as long as its `keys` still read as `expected`,
    // checked as saveSectionIfStill() checks. Returns false, saving nothing, when it reads otherwise now
    // (a missing section reads as all nullopt, and removing it then changes nothing and returns true
    // without touching the file). Every other byte stays, unless the removal would change how the
    // file's bytes decide their encoding: then as IniDocument::edited does for a value (UTF-16 rewrite
    // of a CP932 file, UTF-8 mark in front). Throws as save() does; tells the after-save callbacks when
    // it wrote the file.
    bool removeSectionIfStill(const QString &section, const QStringList &keys,
                              const QList<std::optional<QString>> &expected);

    // allErrands() where what the file holds must be known: nullopt when the file is there but cannot
    // be read, or kept changing while it was read (ErrandFile::readAllSteadily), instead of the empty
    // list of a missing file.
    std::optional<QList<DatedErrand>> allErrandsSteadily() const;

private:
    void throwWithoutAPath() const;
    void tellOfTheSave() const;

    std::optional<QByteArray> path_;
    FinalLink finalLink_ = FinalLink::Followed;
    QList<std::function<void()>> afterSave_;
    mutable ReadBuffer buffer_;
};
