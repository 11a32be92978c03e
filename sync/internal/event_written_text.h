#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>

// A text property of an iCalendar object's event exactly as it is written. libical trims spaces and
// tabs from both ends of every value it reads, which would lose the spaces an errand begins or ends
// with; this reader keeps them.

// The unescaped value (\\ \; \, \n \N) of the first property called `name` (case-insensitive) that
// belongs to the first VEVENT of `object` itself, not to a component inside it (an alarm's
// DESCRIPTION), after the object's folded lines are joined. nullopt when there is none. It does not
// check that the object is well-formed: errandOfEvent reads the object with libical first and only
// takes this value where it agrees with libical's.
std::optional<QString> eventTextAsWritten(const QByteArray &object, QByteArrayView name);
