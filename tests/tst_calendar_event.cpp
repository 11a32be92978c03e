/*
 * Runs the three calls of calendar_event.h against hand-written iCalendar text: eventOfErrand
 * writes an event, errandOfEvent reads one into an EventReading, and updatedEvent rewrites the
 * text of an existing one. The test data comes from the helpers that assemble content lines.
 * Results are checked through errandOfEvent itself, and also through libical and Python's
 * icalendar, so that a mistake made alike in writing and reading still shows. Expected days and
 * times depend on the process's time zone, which initTestCase sets before the other tests run.
 */
#include "sync/calendar_event.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <libical/ical.h>

// A day's errand as a calendar server's event and back: what the program writes, what it makes of
// other clients' events, and an update that keeps everything but the text.
namespace {

// Passed in place of the current time, so that the DTSTAMP is known beforehand: 20300102T030405Z,
// which eventOfAnErrand looks for.
const QDateTime fixedStamp(QDate(2030, 1, 2), QTime(3, 4, 5), Qt::UTC);

// An iCalendar object of the given content lines inside a VCALENDAR, lines ending in CR LF.
QByteArray calendarOf(const QList<QByteArray> &lines)
{
    QByteArray text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Elsewhere//EN\r\n";
    // Lines go in as given, neither folded nor escaped. A row that wants a folded line gives it as
    // two entries, the second starting with the space that marks the continuation, and a line
    // break inside a value is written as a backslash and an n.
    for (const QByteArray &line : lines)
        text += line + "\r\n";
    return text + "END:VCALENDAR\r\n";
}

// Wraps the lines in a single VEVENT with a fixed UID, which is why the expected readings name
// abc-123. A row that needs another UID, none, or more than one component goes to calendarOf
// directly.
QByteArray eventOf(const QList<QByteArray> &lines)
{
    return calendarOf(QList<QByteArray>{"BEGIN:VEVENT", "UID:abc-123", "DTSTAMP:20261201T000000Z"} + lines +
                      QList<QByteArray>{"END:VEVENT"});
}

// A New York time zone of the object's own (the rule of 2007 on).
const QList<QByteArray> newYorkZone = {
    "BEGIN:VTIMEZONE",
    "TZID:Eastern",
    "BEGIN:STANDARD",
    "DTSTART:20071104T020000",
    "RRULE:FREQ=YEARLY;BYMONTH=11;BYDAY=1SU",
    "TZOFFSETFROM:-0400",
    "TZOFFSETTO:-0500",
    "END:STANDARD",
    "BEGIN:DAYLIGHT",
    "DTSTART:20070311T020000",
    "RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=2SU",
    "TZOFFSETFROM:-0500",
    "TZOFFSETTO:-0400",
    "END:DAYLIGHT",
    "END:VTIMEZONE",
};

// Someone else's event at 10:00 Tokyo time, with what an update must keep.
QByteArray othersTimedEvent()
{
    // The alarm carries a DESCRIPTION of its own beside the event's, so an update that replaced or
    // removed the wrong one would show in eventPartsButTheText. CATEGORIES, SEQUENCE and the X-
    // property are there for the same comparison.
    return calendarOf({"BEGIN:VEVENT", "UID:phone-42@example.org", "DTSTAMP:20261201T000000Z",
                       "DTSTART;TZID=Asia/Tokyo:20261215T100000", "DTEND;TZID=Asia/Tokyo:20261215T110000",
                       "SUMMARY:会議", "DESCRIPTION:資料を持参", "LOCATION:本社 3F", "CATEGORIES:仕事,定例",
                       "X-PHONE-COLOR:blue", "SEQUENCE:3", "BEGIN:VALARM", "ACTION:DISPLAY", "DESCRIPTION:もうすぐ会議",
                       "TRIGGER:-PT15M", "END:VALARM", "END:VEVENT"});
}

QByteArray othersAllDayEvent()
{
    return eventOf({"DTSTART;VALUE=DATE:20261215", "SUMMARY:大掃除", "LOCATION:家"});
}

// Lets unique_ptr release a parsed tree through libical. Only the root goes into a Component: the
// events and properties reached from it belong to the tree and must not be freed or used after it.
struct ComponentFree {
    void operator()(icalcomponent *component) const { icalcomponent_free(component); }
};
using Component = std::unique_ptr<icalcomponent, ComponentFree>;

// Takes over a buffer from one of libical's functions ending in _r, which leave the freeing to the
// caller. The bytes are copied before the buffer goes, so the argument must not be used again.
QByteArray textOf(char *text)
{
    const QByteArray bytes(text);
    icalmemory_free_buffer(text);
    return bytes;
}

// Every property and component of the object's event but its SUMMARY and DESCRIPTION, as libical
// writes each: what an update must leave as it was.
QByteArrayList eventPartsButTheText(const QByteArray &object)
{
    // Text that libical can't parse gives an empty list, so a comparison of two lists means
    // something only when the objects are known to parse.
    const Component calendar(icalparser_parse_string(object.constData()));
    QByteArrayList parts;
    if (!calendar)
        return parts;
    icalcomponent *event = icalcomponent_get_first_component(calendar.get(), ICAL_VEVENT_COMPONENT);
    // The component keeps the position of this walk itself, so nothing inside the loop may start
    // another walk over the same event's properties.
    for (icalproperty *property = icalcomponent_get_first_property(event, ICAL_ANY_PROPERTY); property;
         property = icalcomponent_get_next_property(event, ICAL_ANY_PROPERTY)) {
        const icalproperty_kind kind = icalproperty_isa(property);
        if (kind != ICAL_SUMMARY_PROPERTY && kind != ICAL_DESCRIPTION_PROPERTY)
            parts.append(textOf(icalproperty_as_ical_string_r(property)));
    }
    // An inner component such as a VALARM goes in whole, its own SUMMARY and DESCRIPTION included.
    // Only the event's direct text properties are left out.
    for (icalcomponent *inner = icalcomponent_get_first_component(event, ICAL_ANY_COMPONENT); inner;
         inner = icalcomponent_get_next_component(event, ICAL_ANY_COMPONENT))
        parts.append(textOf(icalcomponent_as_ical_string_r(inner)));
    // Covers what stands beside the event, such as a VTIMEZONE. The calendar's own properties,
    // VERSION and PRODID, are not collected.
    for (icalcomponent *other = icalcomponent_get_first_component(calendar.get(), ICAL_ANY_COMPONENT); other;
         other = icalcomponent_get_next_component(calendar.get(), ICAL_ANY_COMPONENT))
        if (other != event)
            parts.append(textOf(icalcomponent_as_ical_string_r(other)));
    // Sorted so that only the content counts: an update may put a property in another place
    // without failing the comparison.
    std::sort(parts.begin(), parts.end());
    return parts;
}

// The value of the event's property as libical reads it, or "<none>".
QString eventValue(const QByteArray &object, icalproperty_kind kind)
{
    const Component calendar(icalparser_parse_string(object.constData()));
    icalcomponent *event = icalcomponent_get_first_component(calendar.get(), ICAL_VEVENT_COMPONENT);
    icalproperty *property = icalcomponent_get_first_property(event, kind);
    // The value comes in its escaped iCalendar form, so a comma reads as backslash and comma, and
    // a line break as backslash and n. The string libical returns here is its own temporary
    // memory, and fromUtf8 copies it. The marker keeps a missing property apart from an empty one.
    return property ? QString::fromUtf8(icalproperty_get_value_as_string(property)) : u"<none>"_qs;
}

// What Python's icalendar reads of the event in the file argv[1].
const char *const pythonReader = R"(
import json, sys
from icalendar import Calendar
calendar = Calendar.from_ical(open(sys.argv[1], 'rb').read())
events = [{'summary': str(event['SUMMARY']),
           'description': str(event['DESCRIPTION']) if 'DESCRIPTION' in event else None,
           'start': event.decoded('DTSTART').isoformat(), 'end': event.decoded('DTEND').isoformat(),
           'uid': str(event['UID'])} for event in calendar.walk('VEVENT')]
print(json.dumps({'version': str(calendar['VERSION']), 'events': events}))
)";

EventReading taken(QDate day, const QString &errand, const QString &uid)
{
    return {EventReading::Outcome::Taken, day, errand, uid};
}

// The day and errand stay empty for an event that is not taken. The UID is still expected for
// recurring events, but not for the NoEvent and Broken rows.
EventReading notTaken(EventReading::Outcome outcome, const QString &uid = {})
{
    return {outcome, {}, {}, uid};
}

} // namespace

Q_DECLARE_METATYPE(EventReading)

namespace QTest {
// QCOMPARE calls this to print both readings when they differ. It has to be declared before the
// first comparison of readings, or the failure message would lack their values.
template <> char *toString(const EventReading &reading)
{
    // Indexed by the number of the outcome, so the names must stay in the order of the enum's
    // values, and a new outcome needs an entry here.
    static const char *const outcomes[] = {"Taken", "Recurring", "NoEvent", "Broken"};
    // The four values go into one call of arg, which fills the places in a single pass, so an
    // errand that itself contains %1 is printed as it is. QTest frees the result with delete[],
    // hence qstrdup.
    return qstrdup(QStringLiteral("%1 %2 [%3] uid=%4")
                       .arg(QLatin1StringView(outcomes[int(reading.outcome)]), reading.day.toString(Qt::ISODate),
                            QString(reading.errand).replace(u"\r\n"_qs, u"⏎"_qs), reading.uid)
                       .toUtf8()
                       .constData());
}
} // namespace QTest

// QTest runs the private slots in the order of their declaration, with initTestCase before the
// rest. A slot whose name ends in _data fills the table for the slot of the same name, which then
// runs once for each row.
class CalendarEventTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void errandComesBackExactly_data();
    void errandComesBackExactly();
    void eventOfAnErrand_data();
    void eventOfAnErrand();
    void anIndependentReaderReadsTheEvent_data();
    void anIndependentReaderReadsTheEvent();
    void eventsFromElsewhere_data();
    void eventsFromElsewhere();
    void everyCutOfAnEventIsReadWithoutACrash();
    void updateChangesOnlyTheText_data();
    void updateChangesOnlyTheText();
    void updateRefusesWhatIsNotTaken_data();
    void updateRefusesWhatIsNotTaken();
};

void CalendarEventTest::initTestCase()
{
    // The local zone every expected day and time below is in.
    qputenv("TZ", "Asia/Tokyo");
    // Makes the C library take up the changed TZ. Tokyo is nine hours ahead of UTC all year, so
    // 15:00 UTC is midnight of the next day here.
    tzset();
}

void CalendarEventTest::errandComesBackExactly_data()
{
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QString>("errand");
    const QDate day(2026, 12, 15);
    QTest::newRow("one line") << day << u"歯医者 15時"_qs;
    QTest::newRow("several lines") << day << u"買い物\r\n牛乳\r\n卵"_qs;
    QTest::newRow("spaces at both ends of the first line") << day << u"  歯医者  "_qs;
    QTest::newRow("spaces at both ends of a later line") << day << u"買い物\r\n  牛乳  \r\n卵 "_qs;
    QTest::newRow("a tab at the start") << day << u"\t字下げ"_qs;
    QTest::newRow("ideographic spaces") << day << u"　全角の空白　"_qs;
    QTest::newRow("empty lines inside") << day << u"買い物\r\n\r\n\r\n郵便局"_qs;
    QTest::newRow("an empty first line") << day << u"\r\n二行目から"_qs;
    // Must come back different from the first line alone, so an empty rest after the line break
    // may not be dropped as if there were none.
    QTest::newRow("one empty line after the first") << day << u"一行目\r\n"_qs;
    QTest::newRow("empty lines at the end") << day << u"一行目\r\n二行目\r\n\r\n"_qs;
    QTest::newRow("only spaces after the first line") << day << u"一行目\r\n   "_qs;
    // The errand holds a real backslash followed by n, comma or semicolon. If backslashes were not
    // escaped on writing, the backslash and n would come back as a line break.
    QTest::newRow("commas, semicolons and backslashes") << day << u"a, b; c\\d \\n \\, \\;\r\n\\"_qs;
    QTest::newRow("a colon and quotes") << day << u"TEL:03-1234 \"予約\""_qs;
    // Each of these characters takes three bytes in UTF-8, so the line is over 900 bytes where
    // iCalendar lines are folded at 75. A fold counted in bytes may fall inside a character, and
    // the reading must still join it again.
    QTest::newRow("a line folded many times") << day << QString(300, u'年') + u" end "_qs;
    QTest::newRow("a long line of ASCII after Japanese") << day << u"メモ\r\n"_qs + QString(200, u'x');
    // The line breaks have to stay inside the property's value. Written raw, the second line would
    // end the event early and the third would open an alarm.
    QTest::newRow("property-like text in a line") << day << u"買い物\r\nEND:VEVENT\r\nBEGIN:VALARM"_qs;
    QTest::newRow("the last day of a year") << QDate(2026, 12, 31) << u"大晦日"_qs;
    QTest::newRow("a leap day") << QDate(2028, 2, 29) << u"閏日"_qs;
}

void CalendarEventTest::errandComesBackExactly()
{
    QFETCH(QDate, day);
    QFETCH(QString, errand);
    const QByteArray event = eventOfErrand(day, errand, fixedStamp);
    // The UID is derived from the day alone: 15 December 2026 gives 20261215@hibinowa.
    QCOMPARE(errandOfEvent(event), taken(day, errand, u"%1@hibinowa"_qs.arg(day.toString(u"yyyyMMdd"_qs))));
}

void CalendarEventTest::eventOfAnErrand_data()
{
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QString>("errand");
    QTest::addColumn<QByteArrayList>("lines"); // content lines the object holds
    QTest::addColumn<QString>("summary");      // as libical reads them
    QTest::addColumn<QString>("description");
    // DTEND is the first day after the event, not its last, so an errand on the 15th ends on the
    // 16th.
    const QByteArrayList december15 = {"DTSTART;VALUE=DATE:20261215", "DTEND;VALUE=DATE:20261216",
                                       "UID:20261215@hibinowa", "DTSTAMP:20300102T030405Z"};
    QTest::newRow("one line: no DESCRIPTION")
        << QDate(2026, 12, 15) << u"歯医者"_qs << december15 << u"歯医者"_qs << u"<none>"_qs;
    // The first line becomes the SUMMARY and the rest the DESCRIPTION, without the break between
    // them. The empty line in the middle survives as two escaped line breaks in a row.
    QTest::newRow("the lines after the first") << QDate(2026, 12, 15) << u"買い物\r\n牛乳, 卵\r\n\r\nパン"_qs
                                               << december15 << u"買い物"_qs << u"牛乳\\, 卵\\n\\nパン"_qs;
    QTest::newRow("a lone CR is a line break")
        << QDate(2026, 12, 15) << u"一\r二"_qs << december15 << u"一"_qs << u"二"_qs;
    // The errand uses CR LF elsewhere, but a CR by itself splits the text too and must not reach
    // the file raw.
    QTest::newRow("control characters left out")
        << QDate(2026, 12, 15) << u"a"_qs + QChar(0) + u"b"_qs + QChar(0x1B) + u"c\r\nd"_qs + QChar(0x7F) << december15
        << u"abc"_qs << u"d"_qs;
    // The end is the day after 31 December, so month and year both have to roll over: 20270101.
    QTest::newRow("the end of the next year")
        << QDate(2026, 12, 31) << u"大晦日"_qs
        << QByteArrayList{"DTSTART;VALUE=DATE:20261231", "DTEND;VALUE=DATE:20270101", "UID:20261231@hibinowa"}
        << u"大晦日"_qs << u"<none>"_qs;
}

void CalendarEventTest::eventOfAnErrand()
{
    QFETCH(QDate, day);
    QFETCH(QString, errand);
    QFETCH(QByteArrayList, lines);
    QFETCH(QString, summary);
    QFETCH(QString, description);
    const QByteArray event = eventOfErrand(day, errand, fixedStamp);
    QVERIFY(event.startsWith("BEGIN:VCALENDAR\r\n"));
    QVERIFY(event.endsWith("END:VCALENDAR\r\n"));
    QVERIFY(event.contains("\r\nVERSION:2.0\r\n"));
    QVERIFY(event.contains("\r\nPRODID:"));
    QCOMPARE(event.count("BEGIN:VEVENT"), 1);
    // The line breaks on both sides make this match a whole content line, so a longer value that
    // merely starts the same does not pass.
    for (const QByteArray &line : lines)
        QVERIFY2(event.contains("\r\n" + line + "\r\n"), line.constData());
    QCOMPARE(eventValue(event, ICAL_SUMMARY_PROPERTY), summary);
    QCOMPARE(eventValue(event, ICAL_DESCRIPTION_PROPERTY), description);
}

// The expected texts are unescaped and keep their outer spaces, since Python's reader returns them
// so. The libical values elsewhere in these tests are escaped and lack those spaces.
void CalendarEventTest::anIndependentReaderReadsTheEvent_data()
{
    QTest::addColumn<QString>("errand");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QString>("description");
    QTest::newRow("one line") << u"歯医者"_qs << u"歯医者"_qs << u"<none>"_qs;
    QTest::newRow("spaces at the ends") << u"  歯医者 \r\n  保険証  "_qs << u"  歯医者 "_qs << u"  保険証  "_qs;
    // The errand's empty second line is the start of the description, so the description begins
    // with a line break, which the Python reader gives as a single LF.
    QTest::newRow("a folded line and escapes")
        << QString(100, u'年') + u", ; \\\r\n\r\n末尾"_qs << QString(100, u'年') + u", ; \\"_qs << u"\n末尾"_qs;
}

// Python's icalendar, a reader apart from libical, reads the event as the program means it.
void CalendarEventTest::anIndependentReaderReadsTheEvent()
{
    QFETCH(QString, errand);
    QFETCH(QString, summary);
    QFETCH(QString, description);
    QTemporaryDir folder;
    const QString path = folder.filePath(u"event.ics"_qs);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(eventOfErrand(QDate(2026, 12, 31), errand, fixedStamp));
    // Closing writes out what is still buffered, so the interpreter finds the whole event. The
    // folder and file last until the test returns.
    file.close();

    // Debian's interpreter, which has Debian's python3-icalendar, whatever python3 comes first on PATH.
    const QString interpreter =
        QFile::exists(u"/usr/bin/python3"_qs) ? u"/usr/bin/python3"_qs : QStandardPaths::findExecutable(u"python3"_qs);
    QProcess python;
    python.start(interpreter, {u"-c"_qs, QString::fromUtf8(pythonReader), path});
    // Also false when the interpreter could not be started, for example when findExecutable found
    // none and returned an empty path.
    QVERIFY(python.waitForFinished(30'000));
    const QByteArray errors = python.readAllStandardError();
    // The exit code is nonzero when the script raises, as it does if the icalendar module is
    // missing, and the traceback then becomes the failure message.
    QVERIFY2(python.exitCode() == 0, errors.constData());
    const QJsonObject read = QJsonDocument::fromJson(python.readAllStandardOutput()).object();
    QCOMPARE(read[u"version"_qs].toString(), u"2.0"_qs);
    const QJsonArray events = read[u"events"_qs].toArray();
    QCOMPARE(events.size(), 1);
    const QJsonObject event = events.first().toObject();
    QCOMPARE(event[u"summary"_qs].toString(), summary);
    // The script writes None for a missing DESCRIPTION, which arrives as a JSON null and is turned
    // into the same marker that eventValue uses.
    QCOMPARE(event[u"description"_qs].isNull() ? u"<none>"_qs : event[u"description"_qs].toString(), description);
    // A bare date shows that the reader took the start as an all-day value. A date with a time
    // would print with a T and the hour.
    QCOMPARE(event[u"start"_qs].toString(), u"2026-12-31"_qs);
    QCOMPARE(event[u"end"_qs].toString(), u"2027-01-01"_qs);
    QCOMPARE(event[u"uid"_qs].toString(), u"20261231@hibinowa"_qs);
}

// Rows in three groups: events that are taken, with the day and errand they become in Tokyo time;
// those set aside as recurring or as no event; and input that counts as broken. A timed event gets
// its start, as hours and minutes and one space, in front of the summary.
void CalendarEventTest::eventsFromElsewhere_data()
{
    using Outcome = EventReading::Outcome;
    QTest::addColumn<QByteArray>("object");
    QTest::addColumn<EventReading>("reading");
    const QDate day15(2026, 12, 15);
    const QDate day16(2026, 12, 16);

    QTest::newRow("all day") << eventOf({"DTSTART;VALUE=DATE:20261215", "SUMMARY:大掃除"})
                             << taken(day15, u"大掃除"_qs, u"abc-123"_qs);
    QTest::newRow("floating time") << eventOf({"DTSTART:20261215T100000", "SUMMARY:会議"})
                                   << taken(day15, u"10:00 会議"_qs, u"abc-123"_qs);
    QTest::newRow("UTC, the next day here")
        << eventOf({"DTSTART:20261215T150000Z", "SUMMARY:電話"}) << taken(day16, u"00:00 電話"_qs, u"abc-123"_qs);
    QTest::newRow("UTC, the same day here")
        << eventOf({"DTSTART:20261215T145900Z", "SUMMARY:電話"}) << taken(day15, u"23:59 電話"_qs, u"abc-123"_qs);
    // 23:00 in New York in December, five hours behind UTC, is 04:00 UTC on the 16th and 13:00 in
    // Tokyo.
    QTest::newRow("a zone by its name") << eventOf({"DTSTART;TZID=America/New_York:20261215T230000", "SUMMARY:通話"})
                                        << taken(day16, u"13:00 通話"_qs, u"abc-123"_qs);
    // The name Eastern has its meaning only from the VTIMEZONE in the object. In July its daylight
    // rule gives four hours behind UTC, so 10:00 is 14:00 UTC and 23:00 in Tokyo. The standard
    // offset would give midnight of 2 July instead.
    QTest::newRow("a zone of the object's own")
        << calendarOf(newYorkZone + QByteArrayList{"BEGIN:VEVENT", "UID:ny", "DTSTAMP:20261201T000000Z",
                                                   "DTSTART;TZID=Eastern:20260701T100000", "SUMMARY:夏時間",
                                                   "END:VEVENT"})
        << taken(QDate(2026, 7, 1), u"23:00 夏時間"_qs, u"ny"_qs);
    QTest::newRow("a zone by its Windows name")
        << eventOf({"DTSTART;TZID=Tokyo Standard Time:20261215T093000", "SUMMARY:朝会"})
        << taken(day15, u"09:30 朝会"_qs, u"abc-123"_qs);
    // Both the small and the capital N after a backslash stand for a line break, and two in a row
    // leave an empty line in the errand.
    QTest::newRow("a description on the next lines")
        << eventOf({"DTSTART;VALUE=DATE:20261215", "SUMMARY:買い物", "DESCRIPTION:牛乳\\n卵\\N\\nパン"})
        << taken(day15, u"買い物\r\n牛乳\r\n卵\r\n\r\nパン"_qs, u"abc-123"_qs);
    // Without a SUMMARY the first line stays empty, so the description still starts on the second
    // line and the text goes back into the same property on an update.
    QTest::newRow("a description alone") << eventOf({"DTSTART;VALUE=DATE:20261215", "DESCRIPTION:メモだけ"})
                                         << taken(day15, u"\r\nメモだけ"_qs, u"abc-123"_qs);
    // The alarm comes before the event's own SUMMARY, so taking the first SUMMARY in the text
    // would give the wrong one. The outer spaces must survive as well.
    QTest::newRow("an alarm's text is not the event's")
        << eventOf({"DTSTART;VALUE=DATE:20261215", "BEGIN:VALARM", "ACTION:DISPLAY", "SUMMARY:  通知  ",
                    "DESCRIPTION:  通知  ", "TRIGGER:-PT15M", "END:VALARM", "SUMMARY:  本文  "})
        << taken(day15, u"  本文  "_qs, u"abc-123"_qs);
    // The colon inside the quoted parameter does not start the value. Unfolding removes just the
    // one space that opens the continuation line, while the spaces at the two ends of the value
    // stay.
    QTest::newRow("a folded summary with parameters")
        << eventOf({"DTSTART;VALUE=DATE:20261215", "SUMMARY;LANGUAGE=ja;X-NOTE=\"a:b\": 折り返", " された件名 "})
        << taken(day15, u" 折り返された件名 "_qs, u"abc-123"_qs);
    QTest::newRow("no UID") << calendarOf({"BEGIN:VEVENT", "DTSTART;VALUE=DATE:20261215", "SUMMARY:x", "END:VEVENT"})
                            << taken(day15, u"x"_qs, QString());

    QTest::newRow("a repeat rule") << eventOf({"DTSTART;VALUE=DATE:20261215", "RRULE:FREQ=WEEKLY", "SUMMARY:ごみ"})
                                   << notTaken(Outcome::Recurring, u"abc-123"_qs);
    QTest::newRow("added dates") << eventOf({"DTSTART;VALUE=DATE:20261215", "RDATE;VALUE=DATE:20261220", "SUMMARY:x"})
                                 << notTaken(Outcome::Recurring, u"abc-123"_qs);
    // Two VEVENTs share a UID, the second replacing one day of the series. The whole object counts
    // as recurring, not as two events.
    QTest::newRow("a series with an exception")
        << calendarOf({"BEGIN:VEVENT", "UID:series", "DTSTART:20261215T100000", "RRULE:FREQ=DAILY", "SUMMARY:朝会",
                       "END:VEVENT", "BEGIN:VEVENT", "UID:series", "RECURRENCE-ID:20261216T100000",
                       "DTSTART:20261216T110000", "SUMMARY:朝会 (遅め)", "END:VEVENT"})
        << notTaken(Outcome::Recurring, u"series"_qs);
    QTest::newRow("an exception alone") << eventOf({"RECURRENCE-ID:20261216T100000", "DTSTART:20261216T110000",
                                                    "SUMMARY:x"})
                                        << notTaken(Outcome::Recurring, u"abc-123"_qs);
    QTest::newRow("a task") << calendarOf({"BEGIN:VTODO", "UID:t", "SUMMARY:やること", "END:VTODO"})
                            << notTaken(Outcome::NoEvent);

    QTest::newRow("nothing") << QByteArray() << notTaken(Outcome::Broken);
    QTest::newRow("not iCalendar") << QByteArray("<html>404</html>") << notTaken(Outcome::Broken);
    QTest::newRow("an event without a calendar")
        << QByteArray("BEGIN:VEVENT\r\nUID:x\r\nDTSTART;VALUE=DATE:20261215\r\nSUMMARY:x\r\nEND:VEVENT\r\n")
        << notTaken(Outcome::Broken);
    // The calendar's three opening lines take 55 bytes, so the cut at 60 leaves only the word
    // BEGIN of the event.
    QTest::newRow("cut short") << eventOf({"DTSTART;VALUE=DATE:20261215", "SUMMARY:x"}).first(60)
                               << notTaken(Outcome::Broken);
    // The event has a UID, yet a broken reading is expected to carry none.
    QTest::newRow("no start") << eventOf({"SUMMARY:いつ?"}) << notTaken(Outcome::Broken);
    QTest::newRow("a start that is no date")
        << eventOf({"DTSTART;VALUE=DATE:20261340", "SUMMARY:x"}) << notTaken(Outcome::Broken);
    // The length is given because the literal would otherwise end at the NUL: eight bytes of name
    // and colon, then a, NUL and b make 11.
    QTest::newRow("a NUL inside") << eventOf({"DTSTART;VALUE=DATE:20261215", QByteArray("SUMMARY:a\0b", 11)})
                                  << notTaken(Outcome::Broken);
}

void CalendarEventTest::eventsFromElsewhere()
{
    QFETCH(QByteArray, object);
    QFETCH(EventReading, reading);
    QCOMPARE(errandOfEvent(object), reading);
}

// Broken iCalendar is an answer, never a crash: the object cut at every byte, and every line left out.
void CalendarEventTest::everyCutOfAnEventIsReadWithoutACrash()
{
    const QByteArray whole =
        calendarOf(newYorkZone + QByteArrayList{"BEGIN:VEVENT", "UID:ny", "DTSTAMP:20261201T000000Z",
                                                "DTSTART;TZID=Eastern:20261215T100000", "SUMMARY;LANGUAGE=ja:  会議 ",
                                                "DESCRIPTION:資料\\n持参", "BEGIN:VALARM", "ACTION:DISPLAY",
                                                "TRIGGER:-PT15M", "END:VALARM", "END:VEVENT"});
    // Makes sure the uncut object is read as an event, since otherwise the variants below would be
    // cuts of something already refused.
    QCOMPARE(errandOfEvent(whole).outcome, EventReading::Outcome::Taken);
    QList<QByteArray> variants;
    for (qsizetype size = 0; size < whole.size(); ++size)
        variants.append(whole.first(size));
    // The pieces keep their CR, and the object's final line break leaves an empty last piece.
    // Joining them with LF again gives the exact bytes but for the line left out.
    const QByteArrayList lines = whole.split('\n');
    for (qsizetype left = 0; left < lines.size(); ++left) {
        QByteArrayList kept = lines;
        kept.removeAt(left);
        variants.append(kept.join('\n'));
    }
    for (const QByteArray &variant : variants) {
        const EventReading reading = errandOfEvent(variant);
        // A variant may still be taken, for example when only the alarm's trigger is missing. What
        // is required then is a valid day.
        QVERIFY2(reading.outcome != EventReading::Outcome::Taken || reading.day.isValid(), variant.constData());
        const std::optional<QByteArray> updated = updatedEvent(variant, u"新しい用事"_qs);
        // Ties the two functions together: updatedEvent gives an object exactly when errandOfEvent
        // takes the event.
        QCOMPARE(updated.has_value(), reading.outcome == EventReading::Outcome::Taken);
    }
}

// Each row gives an existing event, the new errand, the two properties libical should then find,
// and the errand read back from the result. For a timed event the read-back text starts with the
// event's own time, whether or not the new errand did.
void CalendarEventTest::updateChangesOnlyTheText_data()
{
    QTest::addColumn<QByteArray>("existing");
    QTest::addColumn<QString>("errand");
    QTest::addColumn<QString>("summary"); // as libical reads them
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("readBack");

    QTest::newRow("its own time is not written into the summary")
        << othersTimedEvent() << u"10:00 会議室A\r\n資料"_qs << u"会議室A"_qs << u"資料"_qs
        << u"10:00 会議室A\r\n資料"_qs;
    // Only the event's own start is taken off the front. 11:00 is not the start of this event, so
    // it is kept as text, and reading puts 10:00 in front of it.
    QTest::newRow("another time stays in the summary")
        << othersTimedEvent() << u"11:00 会議"_qs << u"11:00 会議"_qs << u"<none>"_qs << u"10:00 11:00 会議"_qs;
    QTest::newRow("the time without its space is text")
        << othersTimedEvent() << u"10:00会議"_qs << u"10:00会議"_qs << u"<none>"_qs << u"10:00 10:00会議"_qs;
    QTest::newRow("one line takes the description away")
        << othersTimedEvent() << u"10:00 会議"_qs << u"会議"_qs << u"<none>"_qs << u"10:00 会議"_qs;
    // Just one space after the time belongs to the time, and the other two are part of the
    // summary. libical's value shows no outer spaces, so only the read-back column proves that
    // they were written.
    QTest::newRow("spaces kept at the ends") << othersTimedEvent() << u"10:00   会議  \r\n 持ち物 "_qs << u"会議"_qs
                                             << u"持ち物"_qs << u"10:00   会議  \r\n 持ち物 "_qs;
    // With no start time to compare, 10:00 is plain text and stays in the summary.
    QTest::newRow("an all-day event has no time to leave out")
        << othersAllDayEvent() << u"10:00 大掃除\r\n窓"_qs << u"10:00 大掃除"_qs << u"窓"_qs
        << u"10:00 大掃除\r\n窓"_qs;
    QTest::newRow("the program's own event")
        << eventOfErrand(QDate(2026, 12, 15), u"歯医者"_qs, fixedStamp) << u"歯医者 16時\r\n保険証"_qs
        << u"歯医者 16時"_qs << u"保険証"_qs << u"歯医者 16時\r\n保険証"_qs;
}

void CalendarEventTest::updateChangesOnlyTheText()
{
    QFETCH(QByteArray, existing);
    QFETCH(QString, errand);
    QFETCH(QString, summary);
    QFETCH(QString, description);
    QFETCH(QString, readBack);
    const std::optional<QByteArray> updated = updatedEvent(existing, errand);
    QVERIFY(updated);
    QCOMPARE(eventValue(*updated, ICAL_SUMMARY_PROPERTY), summary);
    QCOMPARE(eventValue(*updated, ICAL_DESCRIPTION_PROPERTY), description);
    // Covers the SEQUENCE and DTSTAMP too: an update must leave both as they were.
    QCOMPARE(eventPartsButTheText(*updated), eventPartsButTheText(existing));
    QCOMPARE(errandOfEvent(*updated).errand, readBack);
    QCOMPARE(errandOfEvent(*updated).uid, errandOfEvent(existing).uid);
}

// One row for each outcome other than Taken: recurring, no event and broken.
void CalendarEventTest::updateRefusesWhatIsNotTaken_data()
{
    QTest::addColumn<QByteArray>("existing");
    QTest::newRow("recurring") << eventOf({"DTSTART;VALUE=DATE:20261215", "RRULE:FREQ=WEEKLY", "SUMMARY:ごみ"});
    QTest::newRow("a task") << calendarOf({"BEGIN:VTODO", "UID:t", "SUMMARY:やること", "END:VTODO"});
    QTest::newRow("broken") << QByteArray("BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\n");
}

void CalendarEventTest::updateRefusesWhatIsNotTaken()
{
    QFETCH(QByteArray, existing);
    QCOMPARE(updatedEvent(existing, u"用事"_qs), std::nullopt);
}

// Starts the tests with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(CalendarEventTest)
#include "tst_calendar_event.moc"
