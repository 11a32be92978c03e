/*
 * Checks the exported iCalendar text by parsing it again and comparing what comes out with
 * expectations written by hand. The sample errands pass through icalendarOf, which gives the text
 * in memory, or exportIcalendar, which writes a file. libical or a Python child process then
 * reduces the result to ReadEvent values, which must equal expectedEvents. Repeat rules take a
 * second path: the days from repeatOccurrences must match both libical's and dateutil's expansion
 * of the same text. sampleErrands and expectedEvents describe the same data and have to be changed
 * together. The Python tests need an interpreter with the icalendar and dateutil modules.
 */
#include "foundation/app_error.h"
#include "repeat_rules/repeat_occurrences.h"
#include "sync/icalendar_export.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <csignal>
#include <libical/ical.h>
#include <sys/resource.h>

// The export read back by libical itself and by a second, independent reader (Python's icalendar).
namespace {

// The export's time stamp (DTSTAMP), fixed: on a day of its own, so that a test looking for a date
// in the text never finds the stamp instead.
const QDateTime fixedStamp(QDate(2030, 1, 2), QTime(3, 4, 5), Qt::UTC);

// The common form both readers are reduced to, so that one expected list serves both. The day is
// kept as text because the year 5 has to come out as 00050616, with its leading zeros. The
// defaulted comparison lets QCOMPARE work on whole lists.
struct ReadEvent {
    QString day; // yyyyMMdd
    QString summary;
    QString description;
    QString uid;
    bool operator==(const ReadEvent &) const = default;
};

// Apart from the plain first entry, the days each stand for a difficulty: commas, semicolons, a
// backslash and a blank line, which need escaping; an errand without text; a line of 120
// three-octet characters, far over the length of one iCalendar line; and a year below 1000.
QList<DatedErrand> sampleErrands()
{
    return {
        {QDate(2026, 12, 15), u"歯医者 15時"_qs},
        {QDate(2026, 12, 16), u"買い物\r\n牛乳, 卵; パン\\バター\r\n\r\n郵便局"_qs},
        {QDate(2026, 12, 17), QString()}, // saved empty: not exported
        {QDate(2027, 1, 1), QString(120, u'年') + u" 長い一行"_qs},
        {QDate(5, 6, 16), u"千年前の用事"_qs},
    };
}

// Has the order of sampleErrands without the empty day. The first line of an errand is the summary
// and the rest the description, with CR LF turned into LF and the blank line kept. The UID is the
// day followed by a fixed suffix.
QList<ReadEvent> expectedEvents()
{
    return {
        {u"20261215"_qs, u"歯医者 15時"_qs, QString(), u"20261215@hibinowa"_qs},
        {u"20261216"_qs, u"買い物"_qs, u"牛乳, 卵; パン\\バター\n\n郵便局"_qs, u"20261216@hibinowa"_qs},
        {u"20270101"_qs, QString(120, u'年') + u" 長い一行"_qs, QString(), u"20270101@hibinowa"_qs},
        {u"00050616"_qs, u"千年前の用事"_qs, QString(), u"00050616@hibinowa"_qs},
    };
}

// Writes to `failure` when something is wrong and leaves it alone otherwise, so the caller passes
// an empty string and checks it afterwards. A later problem overwrites an earlier one. Unparsable
// text gives an empty list.
QList<ReadEvent> readWithLibical(const QByteArray &text, QString *failure)
{
    QList<ReadEvent> events;
    icalcomponent *calendar = icalparser_parse_string(text.constData());
    if (!calendar) {
        *failure = u"libical did not parse it"_qs;
        return events;
    }
    if (QString::fromUtf8(
            icalproperty_get_version(icalcomponent_get_first_property(calendar, ICAL_VERSION_PROPERTY))) != u"2.0"_qs)
        *failure = u"not VERSION:2.0"_qs;
    for (icalcomponent *event = icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT); event;
         event = icalcomponent_get_next_component(calendar, ICAL_VEVENT_COMPONENT)) {
        // The start is taken as year, month and day, without passing through a time zone that
        // could shift it to a neighbouring day.
        const icaltimetype start = icalcomponent_get_dtstart(event);
        if (!start.is_date)
            *failure = u"DTSTART is not a date"_qs;
        if (icaltime_is_null_time(icalcomponent_get_dtstamp(event)))
            *failure = u"no DTSTAMP"_qs;
        // An event without DESCRIPTION gives a null pointer, which fromUtf8 turns into a null
        // string; that compares equal to the empty description in expectedEvents.
        events.append({QDate(start.year, start.month, start.day).toString(u"yyyyMMdd"_qs),
                       QString::fromUtf8(icalcomponent_get_summary(event)),
                       QString::fromUtf8(icalcomponent_get_description(event)),
                       QString::fromUtf8(icalcomponent_get_uid(event))});
    }
    // Frees the events inside the calendar too. The list stays valid because fromUtf8 copied the
    // texts.
    icalcomponent_free(calendar);
    return events;
}

// Prints a single JSON object with the version, the product id and the events. Years below 1000
// are formatted by hand, since strftime's %Y does not pad them on Linux: the year 5 would give 5
// instead of 0005. A missing DESCRIPTION becomes an empty string, as with libical.
const char *const pythonReader = R"(
import json, sys
from icalendar import Calendar
calendar = Calendar.from_ical(open(sys.argv[1], 'rb').read())
events = []
for event in calendar.walk('VEVENT'):
    events.append({'day': event.decoded('DTSTART').strftime('%Y%m%d') if event.decoded('DTSTART').year >= 1000
                   else '%04d%02d%02d' % (event.decoded('DTSTART').year, event.decoded('DTSTART').month,
                                          event.decoded('DTSTART').day),
                   'summary': str(event.get('SUMMARY')), 'description': str(event.get('DESCRIPTION', '')),
                   'uid': str(event.get('UID')), 'dateOnly': event.get('DTSTART').params.get('VALUE') == 'DATE'})
print(json.dumps({'version': str(calendar.get('VERSION')), 'prodid': str(calendar.get('PRODID')), 'events': events}))
)";

// Every day of each repeating event from argv[2] to argv[3] (yyyymmdd), as dateutil expands its RRULE,
// RDATE and EXDATE: {uid: [yyyymmdd, …]}.
const char *const pythonRecurrenceReader = R"(
import datetime, json, sys
from dateutil.rrule import rrulestr, rruleset
from icalendar import Calendar
calendar = Calendar.from_ical(open(sys.argv[1], 'rb').read())
first = datetime.datetime.strptime(sys.argv[2], '%Y%m%d')
last = datetime.datetime.strptime(sys.argv[3], '%Y%m%d')
def moment(day):
    return datetime.datetime(day.year, day.month, day.day)
result = {}
for event in calendar.walk('VEVENT'):
    if 'RRULE' not in event:
        continue
    start = moment(event.decoded('DTSTART'))
    days = rruleset()
    days.rrule(rrulestr(event.get('RRULE').to_ical().decode(), dtstart=start))
    for name, add in (('RDATE', days.rdate), ('EXDATE', days.exdate)):
        values = event.get(name, [])
        for value in values if isinstance(values, list) else [values]:
            for day in value.dts:
                add(moment(day.dt))
    result[str(event.get('UID'))] = [day.strftime('%Y%m%d') for day in days.between(first, last, inc=True)]
print(json.dumps(result))
)";

// Each repeat's days from `first` to `last` as libical expands the exported event: {UID: days}.
QMap<QString, QStringList> recurrencesWithLibical(const QByteArray &text, QDate first, QDate last)
{
    QMap<QString, QStringList> days;
    icalcomponent *calendar = icalparser_parse_string(text.constData());
    for (icalcomponent *event = icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT); event;
         event = icalcomponent_get_next_component(calendar, ICAL_VEVENT_COMPONENT)) {
        // Single errands have no RRULE and are passed over here, as they are in the Python script,
        // so both results hold repeats alone.
        if (!icalcomponent_get_first_property(event, ICAL_RRULE_PROPERTY))
            continue;
        // libical takes a plain C function pointer, so the lambda cannot capture anything. The
        // list travels through the untyped data pointer instead.
        struct Collected {
            QStringList days;
        } collected;
        icaltimetype from = icaltime_null_date();
        from.year = first.year(), from.month = first.month(), from.day = first.day();
        icaltimetype to = icaltime_null_date();
        // The end is exclusive.
        const QDate after = last.addDays(1);
        // Going through QDate carries the extra day over the end of a month or year, which raising
        // the day field by hand would not: 2029-12-31 becomes 2030-01-01.
        to.year = after.year(), to.month = after.month(), to.day = after.day();
        icalcomponent_foreach_recurrence(
            event, from, to,
            [](icalcomponent *, struct icaltime_span *span, void *data) {
                // The span holds seconds since 1970. Reading them in UTC keeps the date
                // independent of the zone of the machine running the test.
                const QDate day = QDateTime::fromSecsSinceEpoch(span->start, QTimeZone::utc()).date();
                static_cast<Collected *>(data)->days.append(day.toString(u"yyyyMMdd"_qs));
            },
            &collected);
        // The RDATE days come after the rule's, not in date order.
        collected.days.sort();
        days.insert(QString::fromUtf8(icalcomponent_get_uid(event)), collected.days);
    }
    icalcomponent_free(calendar);
    return days;
}

// Uses the same yyyyMMdd form as the two readers. The given order is kept, so comparing with their
// ascending lists also checks that repeatOccurrences returns its days in date order.
QStringList dayTexts(const QList<QDate> &days)
{
    QStringList texts;
    for (const QDate day : days)
        texts << day.toString(u"yyyyMMdd"_qs);
    return texts;
}

// Fills the fields the test rows have in common. The row then adds what its kind needs, such as
// monthDay or weekdays; the yearly row needs nothing more. The two-line text makes the repeat
// carry a line break as well.
RepeatRule repeatRule(RepeatRule::Kind kind, QDate start, HolidayHandling holidays)
{
    RepeatRule rule;
    rule.text = u"繰り返し\r\n二行目"_qs;
    rule.kind = kind;
    rule.start = start;
    rule.holidays = holidays;
    return rule;
}

} // namespace

// Qt Test calls the private slots in the order declared here; a slot ending in _data supplies the
// rows for the test of the same name. Tests that write a file do so in a temporary folder of their
// own, so none depends on what an earlier one left.
class IcalendarExportTest : public QObject {
    Q_OBJECT
private slots:
    void libicalReadsItBack();
    void anIndependentReaderReadsItBack();
    void secondExportKeepsTheUids();
    void linesAreFoldedAndEndWithCrLf();
    void unwritablePathIsAnError();
    void controlCharactersAreLeftOut_data();
    void controlCharactersAreLeftOut();
    void fullDiskKeepsTheLastExport();
    void exportSaysHowManyDays();
    void repeatsShowTheSameDaysElsewhere_data();
    void repeatsShowTheSameDaysElsewhere();
};

void IcalendarExportTest::libicalReadsItBack()
{
    QString failure;
    const QList<ReadEvent> events =
        readWithLibical(icalendarOf(sampleErrands(), QDateTime(QDate(2026, 12, 15), QTime(3, 0), Qt::UTC)), &failure);
    // Checked before the events, so that a parse problem is reported by its reason and not as a
    // difference between lists.
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QCOMPARE(events, expectedEvents());
}

// Unlike the libical test, this one goes through exportIcalendar and a real file, so the writing
// to disk is covered as well.
void IcalendarExportTest::anIndependentReaderReadsItBack()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(u"errands.ics"_qs);
    exportIcalendar(path, sampleErrands());

    // Debian's interpreter, which has Debian's python3-icalendar, whatever python3 comes first on PATH.
    const QString interpreter =
        QFile::exists(u"/usr/bin/python3"_qs) ? u"/usr/bin/python3"_qs : QStandardPaths::findExecutable(u"python3"_qs);
    QProcess python;
    // With -c the script text takes the place of a file name, so the path arrives as sys.argv[1].
    python.start(interpreter, {u"-c"_qs, QString::fromUtf8(pythonReader), path});
    QVERIFY(python.waitForFinished(30'000));
    const QByteArray errors = python.readAllStandardError();
    // Looked at before the exit code, so that a machine without the module gets the name of the
    // package to install and not a Python traceback.
    if (errors.contains("No module named 'icalendar'"))
        QFAIL("python3-icalendar is missing; scripts/install-deps installs it");
    QVERIFY2(python.exitCode() == 0, errors.constData());
    // Output that is not JSON gives an empty object here, and the version comparison below then
    // fails.
    const QJsonObject read = QJsonDocument::fromJson(python.readAllStandardOutput()).object();
    QCOMPARE(read[u"version"_qs].toString(), u"2.0"_qs);
    QVERIFY(read[u"prodid"_qs].toString().contains(u"Hibinowa"_qs));
    QList<ReadEvent> events;
    for (const QJsonValue value : read[u"events"_qs].toArray()) {
        const QJsonObject event = value.toObject();
        QVERIFY(event[u"dateOnly"_qs].toBool());
        events.append({event[u"day"_qs].toString(), event[u"summary"_qs].toString(),
                       event[u"description"_qs].toString(), event[u"uid"_qs].toString()});
    }
    QCOMPARE(events, expectedEvents());
}

// Calendar programs recognise an event by its UID. It has to survive a changed text and a later
// time stamp, or importing a second export would add events beside the old ones.
void IcalendarExportTest::secondExportKeepsTheUids()
{
    QString failure;
    const QList<ReadEvent> first = readWithLibical(icalendarOf(sampleErrands(), fixedStamp), &failure);
    QList<DatedErrand> changed = sampleErrands();
    changed[0].errand = u"歯医者 16時に変更"_qs;
    const QList<ReadEvent> second = readWithLibical(icalendarOf(changed, fixedStamp.addDays(1)), &failure);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    // Comes before the loop because `second` is indexed with the positions of `first`.
    QCOMPARE(second.size(), first.size());
    for (qsizetype i = 0; i < first.size(); ++i)
        QCOMPARE(second[i].uid, first[i].uid);
    QCOMPARE(second[0].summary, u"歯医者 16時に変更"_qs);
}

void IcalendarExportTest::linesAreFoldedAndEndWithCrLf()
{
    const QByteArray text = icalendarOf(sampleErrands(), fixedStamp);
    QVERIFY(text.startsWith("BEGIN:VCALENDAR\r\n"));
    QVERIFY(text.endsWith("END:VCALENDAR\r\n"));
    // Splitting at LF leaves the CR at the end of each piece, and a bare LF would show as a piece
    // without one. The text ends in LF, so the last piece is empty and has no CR to chop. The long
    // sample summary takes 381 octets with its property name, which needs at least six folded
    // lines.
    for (const QByteArray &line : text.split('\n')) {
        QVERIFY2(line.isEmpty() || line.endsWith('\r'), line.constData());
        QVERIFY2(line.chopped(line.isEmpty() ? 0 : 1).size() <= 75, line.constData()); // octets, without CR LF
        QVERIFY(!line.chopped(line.isEmpty() ? 0 : 1).contains('\r'));
    }
    QVERIFY(text.contains("DTSTART;VALUE=DATE:20261215\r\n"));
    QVERIFY(!text.contains("20261217")); // the empty errand
}

void IcalendarExportTest::unwritablePathIsAnError()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(u"missing/errands.ics"_qs);
    try {
        exportIcalendar(path, sampleErrands());
        // Reached if the export returns normally; it ends the test as failed.
        QFAIL("no error");
    } catch (const AppError &error) {
        // The first line names the path and the second the reason; the full-disk test expects the
        // same form.
        QCOMPARE(error.message(), path + u" に書き込めません\nファイルを置くフォルダーがありません"_qs);
    }
}

// A control character is expected to vanish without a space or other mark in its place, while a
// tab stays. The line break still separates summary from description.
void IcalendarExportTest::controlCharactersAreLeftOut_data()
{
    QTest::addColumn<QString>("errand");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QString>("description");
    QTest::newRow("a NUL in the middle") << u"歯医者"_qs + QChar(0) + u"の後で買い物"_qs << u"歯医者の後で買い物"_qs
                                         << QString();
    // The characters are added as QChar because a hex escape inside the literal would take the
    // next hex digit with it: \x07b is the single character 0x7B.
    QTest::newRow("bell, escape and delete")
        << u"a"_qs + QChar(0x07) + u"b"_qs + QChar(0x1B) + u"c"_qs + QChar(0x7F) + u"d\r\ne"_qs + QChar(0x07)
        << u"abcd"_qs << u"e"_qs;
    QTest::newRow("a tab stays") << u"9時\t会議\r\n資料\tA"_qs << u"9時\t会議"_qs << u"資料\tA"_qs;
    QTest::newRow("a form feed between lines") << u"一行目\f\r\n二行目"_qs << u"一行目"_qs << u"二行目"_qs;
}

void IcalendarExportTest::controlCharactersAreLeftOut()
{
    QFETCH(QString, errand);
    QFETCH(QString, summary);
    QFETCH(QString, description);
    const QByteArray text = icalendarOf({{QDate(2026, 12, 15), errand}}, fixedStamp);
    // The raw bytes are searched before parsing, since libical receives a C string and would stop
    // at a NUL. In UTF-8 a byte below 0x80 is a character of its own, so the search cannot hit the
    // inside of a Japanese one.
    for (char c = 0; c < 0x20; ++c)
        if (c != '\t' && c != '\r' && c != '\n')
            QVERIFY2(!text.contains(c), qPrintable(QString::number(int(c))));
    QVERIFY(!text.contains('\x7F'));
    QString failure;
    const QList<ReadEvent> events = readWithLibical(text, &failure);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QCOMPARE(events.size(), 1);
    QCOMPARE(events[0].summary, summary);
    QCOMPARE(events[0].description, description);
}

// A disk that fills up in the middle of the export (here: the process's file-size limit) leaves the
// last export as it was and says why; nothing half-written stays behind.
void IcalendarExportTest::fullDiskKeepsTheLastExport()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(u"errands.ics"_qs);
    const QByteArray lastExport = icalendarOf(sampleErrands(), fixedStamp);
    {
        // The inner scope closes the file, so the earlier export is complete on disk before the
        // next one starts.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(lastExport);
    }
    QList<DatedErrand> manyDays;
    for (QDate day(2026, 1, 1); day.year() == 2026; day = day.addDays(1))
        manyDays.append({day, u"燃えるゴミ、資源ゴミ、買い物、通院、給料日"_qs});
    // Makes sure the text is larger than the 60 KiB limit set below. A shorter one would fit, and
    // no write would fail.
    QVERIFY(icalendarOf(manyDays, fixedStamp).size() > 64 * 1024);

    rlimit before{};
    QCOMPARE(::getrlimit(RLIMIT_FSIZE, &before), 0);
    // By default SIGXFSZ ends the process. Once it is ignored, a write beyond the limit fails with
    // an error the export can report. It has to be ignored before the limit is lowered.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = before;
    // Lowers the soft limit alone. The hard limit stays as it was, so the process may raise the
    // soft one again afterwards.
    limited.rlim_cur = 60 * 1024;
    QCOMPARE(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    QString message;
    try {
        exportIcalendar(path, manyDays);
    } catch (const AppError &error) {
        // The message is kept for later and not compared here: a failing QCOMPARE would leave the
        // function with the small limit still in force for the tests that follow. If nothing is
        // thrown, the message stays empty and the comparison below fails.
        message = error.message();
    }
    ::setrlimit(RLIMIT_FSIZE, &before);
    // Restored after the limit, so that the deadly default is not back while files are still
    // restricted.
    std::signal(SIGXFSZ, oldHandler);

    QCOMPARE(message, path + u" に書き込めません\nディスクがいっぱいです"_qs);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), lastExport);
    // Hidden files are listed too, so that a leftover temporary file with a dot name would be
    // noticed.
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"errands.ics"_qs});
}

void IcalendarExportTest::exportSaysHowManyDays()
{
    QTemporaryDir folder;
    // The sample's five days hold four errands and one empty one.
    QCOMPARE(exportIcalendar(folder.filePath(u"errands.ics"_qs), sampleErrands()), 4);
}

// Runs without a display. The slots defined below it are still found, because main reaches them
// through the class's meta-object.
QTEST_GUILESS_MAIN(IcalendarExportTest)
#include "tst_icalendar_export.moc"

void IcalendarExportTest::repeatsShowTheSameDaysElsewhere_data()
{
    // The rows hold no expected days; the test takes those from repeatOccurrences.
    QTest::addColumn<RepeatRule>("rule");

    RepeatRule payday = repeatRule(RepeatRule::Kind::MonthlyDay, QDate(2025, 1, 25), HolidayHandling::PreviousWeekday);
    payday.monthDay = 25;
    QTest::newRow("給料日: 25th, the weekday before") << payday;

    RepeatRule sixth = repeatRule(RepeatRule::Kind::MonthlyDay, QDate(2026, 1, 6), HolidayHandling::NextWeekday);
    sixth.monthDay = 6;
    // A skipped day is the day after moving: 6 May 2026 is a public holiday in Japan, so that
    // month's day falls on the 7th, and the 7th is what is listed.
    sixth.skippedDays = {QDate(2026, 2, 6), QDate(2026, 5, 7)};
    QTest::newRow("6th, the weekday after, two days skipped") << sixth;

    RepeatRule recycling = repeatRule(RepeatRule::Kind::MonthlyWeekday, QDate(2026, 11, 1), HolidayHandling::Keep);
    // Pairs of which one in the month and the weekday. The Wednesdays of December 2026 are the
    // 2nd, 9th, 16th and 23rd, so the skipped day is the fourth.
    recycling.weekdaysOfMonth = {{2, Qt::Wednesday}, {4, Qt::Wednesday}};
    recycling.skippedDays = {QDate(2026, 12, 23)};
    QTest::newRow("2nd and 4th Wednesday, as they are") << recycling;

    RepeatRule garbage = repeatRule(RepeatRule::Kind::Weekly, QDate(2026, 12, 1), HolidayHandling::Skip);
    garbage.weekdays = {Qt::Monday, Qt::Friday};
    // Lies before the end of the compared span in 2031, so the readers must stop by themselves.
    garbage.end = QDate(2029, 3, 31);
    QTest::newRow("Mondays and Fridays, none on a holiday, ending") << garbage;

    RepeatRule rent = repeatRule(RepeatRule::Kind::MonthlyDay, QDate(2026, 12, 17), HolidayHandling::PreviousWeekday);
    // Counts from the end of the month: -1 is its last day.
    rent.monthDay = -1;
    QTest::newRow("末日, the weekday before, started on another day") << rent;

    RepeatRule hospital =
        repeatRule(RepeatRule::Kind::EveryOtherWeek, QDate(2026, 12, 29), HolidayHandling::NextWeekday);
    // The start is a Tuesday, so the first Thursday is 31 December 2026 and the next one due, 14
    // January 2027, is already in another year.
    hospital.weekdays = {Qt::Thursday};
    QTest::newRow("every other Thursday, the weekday after") << hospital;

    // The compared span has one 29 February, the start itself. The rest of the comparison is about
    // the common years 2029 to 2031.
    RepeatRule leapDay = repeatRule(RepeatRule::Kind::Yearly, QDate(2028, 2, 29), HolidayHandling::Keep);
    QTest::newRow("29 February every year") << leapDay;
}

void IcalendarExportTest::repeatsShowTheSameDaysElsewhere()
{
    QFETCH(RepeatRule, rule);
    const QDateTime stamp(QDate(2026, 12, 16), QTime(3, 0), Qt::UTC);
    const QDate first = rule.start;
    const QDate last = QDate(2031, 12, 16);
    const QStringList expected = dayTexts(repeatOccurrences(rule, first, last));
    // Without this, a rule that gives no days would agree with readers that find none.
    QVERIFY(!expected.isEmpty());

    // Days are written out from the start to five years after the stamp's day: `last` is inside them.
    const QByteArray text = icalendarOf({}, stamp, {{u"Repeat-0000abcd"_qs, rule}});
    QTemporaryDir folder;
    const QString path = folder.filePath(u"repeats.ics"_qs);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
    // Closing flushes the text to disk before Python opens the file.
    file.close();

    // libical gets the bytes from memory and Python gets the same bytes from the file. The rule's
    // id with the suffix is the UID both results are looked up by; a missing UID gives an empty
    // list, which cannot equal `expected`.
    const QMap<QString, QStringList> byLibical = recurrencesWithLibical(text, first, last);
    QCOMPARE(byLibical.value(u"Repeat-0000abcd@hibinowa"_qs), expected);

    const QString interpreter =
        QFile::exists(u"/usr/bin/python3"_qs) ? u"/usr/bin/python3"_qs : QStandardPaths::findExecutable(u"python3"_qs);
    QProcess python;
    python.start(interpreter, {u"-c"_qs, QString::fromUtf8(pythonRecurrenceReader), path,
                               first.toString(u"yyyyMMdd"_qs), last.toString(u"yyyyMMdd"_qs)});
    QVERIFY(python.waitForFinished(30'000));
    QVERIFY2(python.exitCode() == 0, python.readAllStandardError().constData());
    const QJsonObject read = QJsonDocument::fromJson(python.readAllStandardOutput()).object();
    QStringList byPython;
    for (const QJsonValue day : read[u"Repeat-0000abcd@hibinowa"_qs].toArray())
        byPython << day.toString();
    QCOMPARE(byPython, expected);
}
