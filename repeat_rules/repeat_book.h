#pragma once

#include "errand_file/dated_errand.h"
#include "errand_file/file_snapshot.h"
#include "repeat_rules/repeat_rule.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class ErrandStore;

// One repeat as the errand file keeps it.
struct KeptRepeat {
    QString section;                      // "Repeat-…"
    std::optional<RepeatRule> rule;       // nullopt: a rule the program cannot read, kept as it is
    QList<std::optional<QString>> stored; // the values of repeatKeys() as read, for a later save's check
};

// A repeat that falls on a day.
struct RepeatOnDay {
    QString section;
    QString text;
};

// The repeating errands of the errand file: read once per version of the file (a render costs a look
// at the file's version, not a read) and saved into it as a day's errand is, no other byte changing.
// Every save checks that the repeat still reads as it was when the caller read it (another copy of the
// program, a sync tool), and refuses, saving nothing, when it does not.
class RepeatBook {
public:
    explicit RepeatBook(ErrandStore &errands) : errands_(errands) {}

    // Every repeat in the file's order, readable or not.
    const QList<KeptRepeat> &all() const;
    // The repeat kept under `section` now, or nullopt.
    std::optional<KeptRepeat> find(const QString &section) const;

    // For each of the `count` days from `first`, the repeats on it, in the file's order (a readable repeat
    // without a text, which only a hand edit makes, shows on no day).
    QList<QList<RepeatOnDay>> onDays(QDate first, int count) const;
    QList<RepeatOnDay> onDay(QDate day) const { return onDays(day, 1).front(); }
    // Every day from `first` (invalid: each repeat's start) to `last` on which a repeat falls, one entry
    // per repeat and day (isRepeat set), repeat by repeat in the file's order.
    QList<DatedErrand> daysBetween(QDate first, QDate last) const;

    // Adds `rule` as a new repeat and returns its section. Throws as a save does.
    QString add(const RepeatRule &rule);
    // Saves `rule` over `kept`. False, saving nothing, when the repeat changed or went since it was read.
    bool replace(const KeptRepeat &kept, const RepeatRule &rule);
    // Removes the repeat. False, removing nothing, when it changed since it was read.
    bool remove(const KeptRepeat &kept);

private:
    ErrandStore &errands_;
    mutable bool kept_ = false;
    mutable std::optional<FileVersion> versionRead_;
    mutable QList<KeptRepeat> repeats_;
};
