#include "month_view/unit1.h"

#include "app/clock.h"
#include "app/form_building.h"
#include "app/handler_guard.h"
#include "app/message_box.h"
#include "app/program_icon.h"
#include "app/regional_settings.h"
#include "app/text_conversions.h"
#include "day_editor/unit2.h"
#include "errand_file/errand_file.h"
#include "errand_file/errand_file_path.h"
#include "month_view/errand_match.h"
#include "month_view/national_holidays.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTimer>

std::array<Panel *, 42> DayPanels{};
TForm1 *Form1 = nullptr;

namespace {

constexpr int clientWidth = 864;
constexpr int clientHeight = 640;
constexpr std::array<int, 7> columnLefts{24, 144, 264, 384, 504, 624, 742};
constexpr std::array<int, 6> rowTops{160, 240, 320, 400, 480, 560};
constexpr int cellWidth = 98;
constexpr int cellHeight = 57;
constexpr int headerTop = 112;
constexpr int headerHeight = 25;

constexpr std::array<int, 6> sundayColumn{0, 7, 14, 21, 28, 35};
constexpr std::array<int, 6> saturdayColumn{6, 13, 20, 27, 34, 41};

// The starting index of the first of the month, tested in this order against its weekday name.
struct WeekdayStart {
    const char16_t *name;
    int startIndex;
};
constexpr std::array<WeekdayStart, 7> weekdayTable{{
    {u"月", 1},
    {u"火", 2},
    {u"水", 3},
    {u"木", 4},
    {u"金", 5},
    {u"土", 6},
    {u"日", 0},
}};

const QString inputCheckMessage = QStringLiteral("入力値を見直してください");

QString spokenDate(const QDate &date)
{
    return FormatDateTime(QStringLiteral("yyyy年m月d日 aaaa"), date);
}

// The day a cell's date key names.
QDate dateOfKey(qint32 key)
{
    return QDate(key / 10000, key / 100 % 100, key % 100);
}

QString sectionOfKey(qint32 key)
{
    // The section name as the day editor writes it, so errands of years below 1000 are found.
    return Format("%08d", key);
}

} // namespace

TForm1::TForm1(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("ヒビノワ"));
    setWindowIcon(programIcon());
    setFont(designFont(11));
    setFixedSize(clientWidth, clientHeight);
    setAutoFillBackground(true);
    QPalette background = palette();
    background.setColor(QPalette::Window, toQColor(clMenu, palette()));
    setPalette(background);

    createControls();
    setTabOrder();
    addShortcut(QKeySequence(Qt::Key_PageUp), &TForm1::showPreviousMonth);
    addShortcut(QKeySequence(Qt::Key_PageDown), &TForm1::showNextMonth);
    addShortcut(QKeySequence(Qt::CTRL | Qt::Key_Home), &TForm1::showCurrentMonth);

    midnightTimer = new QTimer(this);
    midnightTimer->setObjectName(QStringLiteral("midnightTimer"));
    midnightTimer->setSingleShot(true);
    connect(midnightTimer, &QTimer::timeout, this, guarded(this, &TForm1::markToday));

    if (const QScreen *screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());

    runGuarded([this] { FormCreate(); });
}

void TForm1::createControls()
{
    const auto label = [this](QLabel *&member, const char *name, QRect geometry, const QString &caption) {
        member = new QLabel(caption, this);
        member->setObjectName(QString::fromLatin1(name));
        member->setAccessibleName(caption);
        // Keep the designed place; grow rather than cut a caption the font draws wider.
        geometry.setWidth(std::max(geometry.width(), member->sizeHint().width()));
        member->setGeometry(geometry);
    };
    const auto edit = [this](QLineEdit *&member, const char *name, QRect geometry, const QString &spoken) {
        member = new QLineEdit(this);
        member->setObjectName(QString::fromLatin1(name));
        member->setAccessibleName(spoken);
        member->setGeometry(geometry);
    };
    const auto button = [this](QPushButton *&member, const char *name, QRect geometry, const QString &caption,
                               void (TForm1::*handler)()) {
        member = addHandledButton(this, this, name, geometry, caption, handler);
    };

    label(Label3, "Label3", {57, 13, 177, 13}, QStringLiteral("調べたい用事を入力して日にちを探す"));
    edit(edtSearch, "edtSearch", {57, 32, 149, 21}, QStringLiteral("調べたい用事"));
    button(Button3, "Button3", {216, 32, 100, 25}, QStringLiteral("用事の日付を探す"), &TForm1::Button3Click);
    button(Button4, "Button4", {336, 30, 76, 25}, QStringLiteral("用事リセット"), &TForm1::Button4Click);
    edit(edtyear, "edtyear", {472, 32, 65, 21}, QStringLiteral("年"));
    label(Label1, "Label1", {551, 35, 12, 13}, QStringLiteral("年"));
    edit(edtmon, "edtmon", {584, 32, 41, 21}, QStringLiteral("月"));
    label(Label2, "Label2", {639, 35, 12, 13}, QStringLiteral("月"));
    button(Button1, "Button1", {680, 30, 57, 25}, QStringLiteral("前月"), &TForm1::Button1Click);
    button(Button2, "Button2", {768, 30, 57, 25}, QStringLiteral("次月"), &TForm1::Button2Click);
    button(Button5, "Button5", {322, 63, 193, 30}, QStringLiteral("カレンダーを見る"), &TForm1::Button5Click);

    Panel **headers[] = {&Panel1, &Panel2, &Panel3, &Panel4, &Panel5, &Panel6, &Panel7};
    for (int column = 0; column < 7; ++column) {
        Panel *&header = *headers[column];
        header = new Panel(this);
        header->setObjectName(QStringLiteral("Panel%1").arg(column + 1));
        header->setGeometry(columnLefts[column], headerTop, cellWidth, headerHeight);
        const QString &name = RegionalSettings::shortDayNames()[column];
        header->setCaption(name);
        header->setAccessibleName(name + QStringLiteral("曜日"));
    }
    Panel1->setColor(clRed);
    Panel7->setColor(clAqua);

    const std::array<Panel **, 42> cells{
        &Panel8,  &Panel9,  &Panel10, &Panel11, &Panel12, &Panel13, &Panel14, &Panel15, &Panel16, &Panel17, &Panel18,
        &Panel19, &Panel20, &Panel21, &Panel22, &Panel23, &Panel24, &Panel25, &Panel26, &Panel27, &Panel28, &Panel29,
        &Panel30, &Panel31, &Panel32, &Panel33, &Panel34, &Panel35, &Panel36, &Panel37, &Panel38, &Panel39, &Panel40,
        &Panel41, &Panel42, &Panel43, &Panel44, &Panel45, &Panel46, &Panel47, &Panel48, &Panel49};
    for (int index = 0; index < 42; ++index) {
        Panel *&cell = *cells[index];
        cell = new Panel(this);
        cell->setObjectName(QStringLiteral("Panel%1").arg(index + 8));
        cell->setGeometry(columnLefts[index % 7], rowTops[index / 7], cellWidth, cellHeight);
        cell->setClickable(true);
        const int column = index % 7;
        cell->setColor(column == 0 ? clRed : column == 6 ? clAqua : clBtnFace);
        connect(cell, &Panel::clicked, this, [this, cell] { runGuarded([this, cell] { PanelTitleClick(cell); }); });
        connect(cell, &Panel::arrowKeyPressed, this, [this, cell](int key) { moveFocusFrom(cell, key); });
    }

    // Enter in a field does what the button beside it does.
    connect(edtSearch, &QLineEdit::returnPressed, this, guarded(this, &TForm1::Button3Click));
    connect(edtyear, &QLineEdit::returnPressed, this, guarded(this, &TForm1::Button5Click));
    connect(edtmon, &QLineEdit::returnPressed, this, guarded(this, &TForm1::Button5Click));
    for (QLineEdit *field : {edtSearch, edtyear, edtmon})
        field->installEventFilter(this);
}

void TForm1::changeEvent(QEvent *event)
{
    // The midnight timer runs on the monotonic clock, which stands still while the machine sleeps:
    // a window that comes back after a night asleep checks the date itself.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        guarded(this, &TForm1::markToday)();
    QWidget::changeEvent(event);
}

bool TForm1::eventFilter(QObject *watched, QEvent *event)
{
    // A field would take Ctrl+Home for its caret; in this window it shows the current month.
    if (event->type() == QEvent::ShortcutOverride &&
        static_cast<QKeyEvent *>(event)->keyCombination() == QKeyCombination(Qt::CTRL, Qt::Key_Home)) {
        event->ignore();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TForm1::addShortcut(const QKeySequence &keys, void (TForm1::*handler)())
{
    connect(new QShortcut(keys, this), &QShortcut::activated, this, guarded(this, handler));
}

void TForm1::setTabOrder()
{
    QWidget *previous = edtSearch;
    for (QWidget *next :
         std::initializer_list<QWidget *>{edtyear, edtmon, Button3, Button4, Button1, Button2, Button5}) {
        QWidget::setTabOrder(previous, next);
        previous = next;
    }
    for (Panel *cell : dayCells()) {
        QWidget::setTabOrder(previous, cell);
        previous = cell;
    }
}

std::array<Panel *, 42> TForm1::dayCells() const
{
    return {Panel8,  Panel9,  Panel10, Panel11, Panel12, Panel13, Panel14, Panel15, Panel16, Panel17, Panel18,
            Panel19, Panel20, Panel21, Panel22, Panel23, Panel24, Panel25, Panel26, Panel27, Panel28, Panel29,
            Panel30, Panel31, Panel32, Panel33, Panel34, Panel35, Panel36, Panel37, Panel38, Panel39, Panel40,
            Panel41, Panel42, Panel43, Panel44, Panel45, Panel46, Panel47, Panel48, Panel49};
}

void TForm1::closeEvent(QCloseEvent *event)
{
    // Quitting must not drop what the user typed into the day editor without a question.
    bool settled = true;
    if (Form2 && !runGuarded([&] { settled = Form2->settleUnsavedText(); }))
        settled = false;
    if (!settled) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
    if (event->isAccepted())
        emit closed();
}

void TForm1::FormCreate()
{
    const QDate today = currentDate();
    edtyear->setText(FormatDateTime(QStringLiteral("yyyy"), today));
    edtmon->setText(FormatDateTime(QStringLiteral("mm"), today));
    Button5->click();
}

void TForm1::Button5Click()
{
    DayPanels = dayCells();
    for (int i = 0; i <= 40; ++i) {
        DayPanels[i]->setCaption(QString());
        DayPanels[i]->setAccessibleName(QString());
        DayPanels[i]->clearDayNotes();
        DayPanels[i]->setColor(clBtnFace);
    }
    for (int i : sundayColumn)
        DayPanels[i]->setColor(clRed);
    for (int i : saturdayColumn)
        DayPanels[i]->setColor(clAqua);

    const qint32 year = fieldToIntDef(edtyear->text(), 0);
    const qint32 month = fieldToIntDef(edtmon->text(), 0);
    if (year == 0 || month == 0) {
        showMessageBox(MessageBoxKind::Plain, inputCheckMessage);
        return;
    }

    QDate current = StrToDate(Format("%04d/%02d/%d", year, month, 1));
    const QString name = FormatDateTime(QStringLiteral("aaa"), current);
    for (int i = 0; i <= 40; ++i)
        DayPanels[i]->Tag = 0;

    const auto start = std::find_if(weekdayTable.begin(), weekdayTable.end(),
                                    [&](const WeekdayStart &entry) { return name == QStringView(entry.name); });
    if (start != weekdayTable.end()) {
        int i = start->startIndex;
        for (;;) {
            Panel *cell = DayPanels[i];
            cell->setCaption(FormatDateTime(QStringLiteral("d"), current));
            cell->Tag = StrToInt(FormatDateTime(QStringLiteral("yyyymmdd"), current));
            cell->setAccessibleName(spokenDate(current));
            current = current.addDays(1);
            const qint32 m = StrToInt(FormatDateTime(QStringLiteral("mm"), current));
            if (m != month)
                break;
            if (++i == 41)
                break;
        }
    }
    greyEmptyCells();
    markToday();
    showHolidays();
    showErrandMarks();
}

void TForm1::markToday()
{
    const QDate today = currentDate();
    for (Panel *cell : DayPanels)
        cell->setToday(!cell->caption().isEmpty() && dateOfKey(cell->Tag) == today);
    scheduleMidnight();
}

void TForm1::scheduleMidnight()
{
    midnightTimer->start(int(msecsToNextMidnight(QDateTime::currentDateTime())));
}

void TForm1::showHolidays()
{
    for (Panel *cell : DayPanels)
        cell->setHolidayName(cell->caption().isEmpty() ? QString()
                                                       : nationalHolidayName(dateOfKey(cell->Tag)).value_or(QString()));
}

void TForm1::showErrandMarks()
{
    QList<Panel *> days;
    QStringList sections;
    for (Panel *cell : DayPanels) {
        if (cell->caption().isEmpty()) {
            cell->setErrand(QString());
        } else {
            days.append(cell);
            sections.append(sectionOfKey(cell->Tag));
        }
    }
    const QStringList errands = ErrandFile(errandFilePath().value_or(QByteArray())).read(sections, QStringLiteral("Youzi"));
    for (qsizetype i = 0; i < days.size(); ++i)
        days[i]->setErrand(errands[i]);
}

void TForm1::greyEmptyCells()
{
    for (Panel *cell : DayPanels)
        if (cell->caption().isEmpty())
            cell->setColor(clMedGray);
}

void TForm1::Button1Click()
{
    stepMonth(-1);
}

void TForm1::Button2Click()
{
    stepMonth(+1);
}

void TForm1::stepMonth(int direction)
{
    const qint32 year = fieldToInt(edtyear->text());
    const qint32 month = fieldToInt(edtmon->text());
    QDate current = StrToDate(Format("%04d/%02d/%d", year, month, 1));
    // The calendar ends with the years 1 and 9999: a step past either end would reach a day that
    // does not exist, and the fields must not take it.
    if (direction < 0 && current == QDate(1, 1, 1))
        throwDateConversionError(Format("%04d/%02d/%d", 0, 12, 31));
    if (direction > 0 && current == QDate(9999, 12, 1))
        throwDateConversionError(Format("%04d/%02d/%d", 10000, 1, 1));
    qint32 m = month;
    for (int count = 0;;) {
        current = current.addDays(direction);
        m = StrToInt(FormatDateTime(QStringLiteral("mm"), current));
        if (m != month || ++count == 40)
            break;
    }
    edtmon->setText(Format("%i", m));
    edtyear->setText(Format("%i", StrToInt(FormatDateTime(QStringLiteral("yyyy"), current))));
}

void TForm1::showPreviousMonth()
{
    Button1Click();
    Button5Click();
}

void TForm1::showNextMonth()
{
    Button2Click();
    Button5Click();
}

void TForm1::showCurrentMonth()
{
    FormCreate();
}

void TForm1::moveFocusFrom(Panel *cell, int arrowKey)
{
    const auto from = std::find(DayPanels.begin(), DayPanels.end(), cell);
    if (from == DayPanels.end())
        return;
    const int step = arrowKey == Qt::Key_Left ? -1 : arrowKey == Qt::Key_Right ? 1 : arrowKey == Qt::Key_Up ? -7 : 7;
    for (auto i = from - DayPanels.begin() + step; i >= 0 && i < qsizetype(DayPanels.size()); i += step) {
        if (!DayPanels[i]->caption().isEmpty()) {
            DayPanels[i]->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
}

void TForm1::ResetHighlight()
{
    for (int i = 0; i <= 40; ++i) {
        if (DayPanels[i]->color() == clYellow) {
            for (int j = 0; j <= 40; ++j)
                DayPanels[j]->setColor(clBtnFace);
            break;
        }
    }
    for (int i : sundayColumn)
        DayPanels[i]->setColor(clRed);
    for (int i : saturdayColumn)
        DayPanels[i]->setColor(clAqua);
}

void TForm1::Button4Click()
{
    ResetHighlight();
    greyEmptyCells();
}

void TForm1::Button3Click()
{
    const QString searchText = edtSearch->text();
    const qint32 year = fieldToInt(edtyear->text());
    const qint32 month = fieldToInt(edtmon->text());
    ResetHighlight();
    greyEmptyCells();

    ErrandFile errands(errandFilePath().value_or(QByteArray()));
    StrToDate(Format("%04d/%02d/%d", year, month, 1));
    // The days' errands from one pass over the file.
    QStringList sections;
    for (int i = 0; i <= 40; ++i)
        sections.append(sectionOfKey(DayPanels[i]->Tag));
    const QStringList stored = errands.read(sections, QStringLiteral("Youzi"));
    for (int i = 0; i <= 40; ++i) {
        const qint32 key = DayPanels[i]->Tag;
        if (!errandContains(stored[i], searchText))
            continue;
        for (int j = 0; j <= 40; ++j)
            if (DayPanels[j]->Tag == key)
                DayPanels[j]->setColor(clYellow);
    }
}

void TForm1::PanelTitleClick(Panel *Sender)
{
    // A cell opens the day it shows, as its date key gives it; the fields may have been stepped
    // since the grid was rendered, so they are not read. An empty cell still fails on its caption.
    StrToInt(Sender->caption());
    const qint32 year = Sender->Tag / 10000;
    const qint32 month = Sender->Tag / 100 % 100;
    const qint32 day = Sender->Tag % 100;
    const QString key = Format("%04d%02d%02d", year, month, day);
    const QString label = Format("%04d/%02d/%02d", year, month, day);

    if (!Form2->settleUnsavedText())
        return;
    // The marks of the shown month follow every save of the editor this window opens days in.
    connect(Form2, &TForm2::errandSaved, this, &TForm1::showErrandMarks, Qt::UniqueConnection);
    QString stored;
    {
        ErrandFile errands(errandFilePath().value_or(QByteArray()));
        stored = errands.read(key, QStringLiteral("Youzi"));
    }
    Form2->openDay(label, key, stored);
}
