#pragma once

#include "errand_file/file_snapshot.h"
#include "errand_file/internal/ini_document.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class ReadBuffer;
struct SectionInterest;

// The access object of the errand file: one per user action, released before the action's handler
// ends. Constructing it never touches the file and cannot fail. `path` is the system's bytes, never
// decoded (errand_file_path.h).
class ErrandFile {
public:
    // Reads go into a buffer of this object's own.
    explicit ErrandFile(QByteArray path);
    // Reads go into `buffer`, which must outlive this object: a caller that reads the file again and
    // again keeps one buffer for all its reads. With FinalLink::NotFollowed, a symbolic link at the
    // path reads as a missing file (writes follow it as always).
    ErrandFile(QByteArray path, ReadBuffer &buffer, FinalLink finalLink = FinalLink::Followed);
    ~ErrandFile();
    ErrandFile(const ErrandFile &) = delete;
    ErrandFile &operator=(const ErrandFile &) = delete;

    // The value of `key` in `section`, or defaultValue when the file, the section or the key is
    // missing. A file that cannot be read (not a regular file, above 1 GiB, no permission) reads as
    // missing. Never fails. Each read reads the file as it is then, a piece at a time
    // (section_pieces.h), and stops at the piece that holds the section: its memory is one piece
    // whatever the file's lines, and more only for a value longer than that. Values come back exactly
    // as saved, except that any line break comes back as CR LF.
    QString read(const QString &section, const QString &key, const QString &defaultValue = QString());

    // read() for each of `sections`, in their order: one walk over the file however many there are,
    // for a month's days.
    QStringList read(const QStringList &sections, const QString &key, const QString &defaultValue = QString());

    // Every section's value of `key`, in the file's order (sections without the key left out), as
    // read() gives them. One walk over the file.
    QList<std::pair<QString, QString>> readAll(const QString &key);
    // readAll(), where what the file holds must be known, not guessed: nullopt when a regular file
    // is there but cannot be read (above 1 GiB, no permission) or kept changing under the walks,
    // rather than the empty list that a missing file, or anything but a regular file, gives.
    std::optional<QList<std::pair<QString, QString>>> readAllSteadily(const QString &key);

    // Saves one value: atomic, durable, locked against other copies of the program, and changing no
    // byte of the file that it need not change (atomic_file_save.h). Throws
    // AppError("<full path> に書き込めません.\n<reason>") when the system refuses; nothing on disk
    // changes then.
    void write(const QString &section, const QString &key, const QString &value);

    // write(), as long as `section`'s `key` still reads as `expected` (as read() with an empty default
    // gives it). The check is made under the save's lock on the very bytes the save edits, so no other
    // save can come between it and the write. Returns false, with nothing on disk changed, when the
    // value reads otherwise; throws as write() does.
    bool writeIfStill(const QString &section, const QString &key, const QString &expected, const QString &value);

    // Saves many values of `key` (section → value, applied in the list's order) in one save, as
    // write() saves one: the file on disk goes from before all of them to after all of them in one
    // step, never part of the way. An empty list saves nothing and never touches the file.
    void write(const QList<std::pair<QString, QString>> &sectionValues, const QString &key);

    // One value of a save of many that must find its day as it was seen.
    struct ExpectedValue {
        QString section;
        QString expected; // as read() with an empty default gives it
        QString value;
    };
    // write() of many values, as long as every section's `key` still reads as its `expected`: checked
    // under the save's lock on the very bytes the save edits, as writeIfStill() checks one. Returns
    // false, with nothing on disk changed, when any reads otherwise; throws as write() does.
    bool writeIfStill(const QList<ExpectedValue> &values, const QString &key);

    // The values of several keys in one section, as read() gives a value; nullopt for a key the section
    // lacks.
    using KeyValues = QList<std::optional<QString>>;

    // Every section whose name begins with `namePrefix` (ASCII case ignored), in the file's order (of
    // sections of one name, the first, as read() takes), with the values of `keys` in it. One walk over
    // the file, read in pieces as read() reads it: a section longer than a piece is read as far as the
    // first line of the last of `keys` and as many of the lines before it as fit in a piece (that key's
    // value is read whole, however long), so the last key is for the one value that may be long, and the
    // others belong before it; a key whose line was not read reads as missing. Empty when the file is
    // missing or cannot be read, or kept changing under the walks.
    QList<std::pair<QString, KeyValues>> readSections(const QString &namePrefix, const QStringList &keys);

    // Stores `values` (one per key, each as write() takes a value) under `keys` in `section`, in one save
    // as write() saves one value, as long as the section's `keys` still read as `expected` (nullopt for
    // each key of a missing section), checked under the save's lock as writeIfStill() checks. Each key
    // is stored as write() stores it: replaced where it is, else its line after the section's last key
    // line; a missing section is appended with its keys in the given order. Returns false, with nothing
    // on disk changed, when the section reads otherwise; throws as write() does.
    bool writeSectionIfStill(const QString &section, const QStringList &keys, const KeyValues &expected,
                             const QStringList &values);

    enum class SectionRemoval {
        Removed,
        NothingToRemove, // no such section, as expected: the file was not touched
        ReadsOtherwise,  // nothing on disk changed
    };
    // Removes the first section named `section` (IniDocument::withoutSection) in one save, as long as
    // its `keys` still read as `expected`, checked as writeSectionIfStill() checks. Throws as write()
    // does.
    SectionRemoval removeSectionIfStill(const QString &section, const QStringList &keys, const KeyValues &expected);

private:
    // Walks the file's pieces with `visit`, which reads what `interest` says, again while the file
    // changes under the walk (a few times, then it reads as missing); `restart` forgets what the walk
    // before found. Returns the last walk's outcome: Read, or what stopped it.
    FileSnapshot::Outcome walk(const SectionInterest &interest, const std::function<void()> &restart,
                               const std::function<bool(const IniDocument &)> &visit);
    // One change of a save: the edit it makes of the document that the change before it left (the
    // first, of the file as read).
    using Change = std::function<IniDocument::Edit(const IniDocument &)>;
    // The change that stores `value` (as write() takes it) under `key` in `section`.
    static Change storing(const QString &section, const QString &key, const QString &value);
    // The one save behind every write, of one change or many, each spliced into the bytes the one
    // before it left; `check`, where given, may refuse the bytes before any change, and so may a
    // change, by throwing. No change saves nothing. The buffer then knows the encoding of the file
    // saved.
    void writeMany(const QList<Change> &changes, const std::function<void(const IniDocument &current)> &check);

    QByteArray path_;
    FinalLink finalLink_ = FinalLink::Followed;
    std::unique_ptr<ReadBuffer> ownBuffer_;
    ReadBuffer &buffer_;
};
