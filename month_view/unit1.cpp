/*
 * Builds the main window and runs its month grid: the year and month fields are rendered into day
 * cells, which can be searched for an errand and opened in the day editor. Stepping a month
 * changes the fields alone; Button5Click turns them into page_, and the heading, holidays, 六曜,
 * today's frame and errand marks then follow page_, not the fields. The methods share the cells'
 * captions, tags and colours: a blank caption means no day, the Tag feeds the search, and yellow
 * means a match. Colours are restored in a fixed order: plain, designed columns, grey blanks.
 */
#include "month_view/unit1.h"

#include "calendar_rules/day_key.h"
#include "day_editor/unit2.h"
#include "errand_file/errand_store.h"
#include "foundation/clock.h"
#include "foundation/regional_settings.h"
#include "foundation/text_conversions.h"
#include "month_view/errand_marks.h"
#include "month_view/errand_match.h"
#include "month_view/grid_keyboard.h"
#include "month_view/holiday_marks.h"
#include "month_view/main_window_menu.h"
#include "month_view/month_heading_label.h"
#include "month_view/month_printing.h"
#include "month_view/today_frame.h"
#include "repeat_rules/repeat_book.h"
#include "ui_common/form_building.h"
#include "ui_common/handler_guard.h"
#include "ui_common/message_box.h"
#include "ui_common/program_icon.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>

namespace {

// Positions and sizes here are in designed pixels; the constructor applies the display size once
// the controls stand in these places.
constexpr int clientWidth = 864;
constexpr int clientHeight = 640;
// A table rather than a formula, as the columns are 120 apart except the last, which is 118 from
// its neighbour.
constexpr std::array<int, 7> columnLefts{24, 144, 264, 384, 504, 624, 742};
constexpr std::array<int, 6> rowTops{160, 240, 320, 400, 480, 560};
constexpr int cellWidth = 98;
constexpr int cellHeight = 57;
constexpr int headerTop = 112;
constexpr int headerHeight = 25;

// Clearing, tagging and the search stop at index 40: the 42nd cell (Panel49) can never show a day
// (the 31st of a month starting on Saturday is index 36), so it keeps the Saturday aqua and its tag.
constexpr int lastHandledIndex = 40;

// The cell's caption is only the day's number, so the accessible name carries the whole date.
QString spokenDate(const QDate &date)
{
    return FormatDateTime(QStringLiteral("yyyy年m月d日 aaaa"), date);
}

} // namespace

// The order of the steps matters. The controls come first, since the scaling, the tab order and
// the helpers work on them. errandMarks_ must exist before the toggle that asks it for its state,
// and the heading, todayFrame_ and errandMarks_ before the first rendering, because
// pageWasRendered calls all three without a null check.
TForm1::TForm1(ErrandStore &errands, const RepeatBook &repeats, MessageBoxes &boxes, const Clock &clock,
               ViewPreferences &preferences, TForm2 &Form2, Marks marks, DisplaySize size)
    : errands_(errands), repeats_(repeats), boxes_(boxes), clock_(clock), Form2(Form2),
      rokuyo_(preferences, page_, DayPanels)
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
    size.applyTo(this);
    // The panels paint their notes, marks and frames themselves, so each also needs the size for
    // what it draws.
    for (Panel *cell : DayPanels)
        cell->setDisplaySize(size);
    for (Panel *header : {Panel1, Panel2, Panel3, Panel4, Panel5, Panel6, Panel7})
        header->setDisplaySize(size);
    setTabOrder();
    todayFrame_ = new TodayFrame(clock_, page_, DayPanels, this);
    new GridKeyboard(this, DayPanels, {edtSearch, edtyear, edtmon},
                     {.previous = guarded(boxes_,
                                          [this] {
                                              // An error thrown by the step leaves the lambda
                                              // before the rendering, so the grid keeps its month.
                                              // The 前月 button, by contrast, only steps the fields
                                              // and leaves the rendering to Button5.
                                              Button1Click();
                                              Button5Click();
                                          }),
                      .next = guarded(boxes_,
                                      [this] {
                                          Button2Click();
                                          Button5Click();
                                      }),
                      .current = guarded(boxes_, this, &TForm1::FormCreate)});
    menu_ = new MainWindowMenu(this, boxes_);
    menu_->addCommand(QStringLiteral("月を印刷…"), QKeySequence::Print,
                      [this] { printShownMonth(this, page_, errands_, repeats_, boxes_, rokuyo_.isShown()); });
    menu_->addToggle(QStringLiteral("六曜を表示"), rokuyo_.isShown(), [this](bool shown) { rokuyo_.setShown(shown); });
    // Passing the window flags along keeps the editor a window of its own; setParent with the
    // parent alone would turn it into a child widget inside this window.
    Form2.setParent(this, Form2.windowFlags());
    errandMarks_ = new ErrandMarks(errands_, repeats_, preferences, page_, DayPanels, this);
    menu_->addToggle(QStringLiteral("用事をマスに表示"), errandMarks_->isTextShown(),
                     [this](bool shown) { errandMarks_->setTextShown(shown); });
    // Has to be set before FormCreate below, whose rendering already asks for the errand marks.
    if (marks == Marks::AfterFirstFrame)
        errandMarks_->waitForFirstFrameOf(this);
    // The marks of the shown month follow every save of the editor.
    connect(&Form2, &TForm2::errandSaved, errandMarks_, &ErrandMarks::showSaved);

    // rect().center() is half the window's own size, so the difference is its top-left corner: a
    // window of 864 × 640 on a free area of 1920 × 1040 at the origin goes to 959 − 431 = 528 and
    // 519 − 319 = 200.
    if (const QScreen *screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());

    runGuarded(boxes_, [this] { FormCreate(); });
}

TForm1::~TForm1() = default;

QSize TForm1::designedSize()
{
    return {clientWidth, clientHeight};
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
        member = addHandledButton(boxes_, this, this, name, geometry, caption, handler);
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
    heading_ = new MonthHeadingLabel({24, 63, 288, 30}, this);

    // Addresses of the members, so that the loop fills Panel1 to Panel7 themselves and not copies
    // of their pointers.
    Panel **headers[] = {&Panel1, &Panel2, &Panel3, &Panel4, &Panel5, &Panel6, &Panel7};
    for (int column = 0; column < 7; ++column) {
        Panel *&header = *headers[column];
        header = new Panel(this);
        header->setObjectName(QStringLiteral("Panel%1").arg(column + 1));
        header->setGeometry(columnLefts[column], headerTop, cellWidth, headerHeight);
        const QString name = RegionalSettings::shortDayName(column);
        header->setCaption(name);
        header->setAccessibleName(name + QStringLiteral("曜日"));
    }
    Panel1->setColor(clRed);
    Panel7->setColor(clAqua);

    // The order is the grid's reading order and must match the object names given below: index 0
    // is Panel8, index 41 is Panel49. The assertion after it checks the number of entries, not
    // their order.
    Panel *TForm1::*const cells[] = {
        &TForm1::Panel8,  &TForm1::Panel9,  &TForm1::Panel10, &TForm1::Panel11, &TForm1::Panel12, &TForm1::Panel13,
        &TForm1::Panel14, &TForm1::Panel15, &TForm1::Panel16, &TForm1::Panel17, &TForm1::Panel18, &TForm1::Panel19,
        &TForm1::Panel20, &TForm1::Panel21, &TForm1::Panel22, &TForm1::Panel23, &TForm1::Panel24, &TForm1::Panel25,
        &TForm1::Panel26, &TForm1::Panel27, &TForm1::Panel28, &TForm1::Panel29, &TForm1::Panel30, &TForm1::Panel31,
        &TForm1::Panel32, &TForm1::Panel33, &TForm1::Panel34, &TForm1::Panel35, &TForm1::Panel36, &TForm1::Panel37,
        &TForm1::Panel38, &TForm1::Panel39, &TForm1::Panel40, &TForm1::Panel41, &TForm1::Panel42, &TForm1::Panel43,
        &TForm1::Panel44, &TForm1::Panel45, &TForm1::Panel46, &TForm1::Panel47, &TForm1::Panel48, &TForm1::Panel49};
    static_assert(std::size(cells) == std::tuple_size_v<DayCells>);
    for (int index = 0; index < 42; ++index) {
        // One panel is stored twice, under its designed name and in DayPanels; the rest of the
        // code reaches the cells through DayPanels.
        Panel *cell = this->*cells[index] = DayPanels[index] = new Panel(this);
        cell->setObjectName(QStringLiteral("Panel%1").arg(index + 8));
        // Index 10, for example, is column 3 of row 1, so the cell stands at 384, 240.
        cell->setGeometry(columnLefts[index % 7], rowTops[index / 7], cellWidth, cellHeight);
        cell->setClickable(true);
        const int column = index % 7;
        cell->setColor(column == 0 ? clRed : column == 6 ? clAqua : clBtnFace);
        connect(cell, &Panel::clicked, this, guarded(boxes_, [this, cell] { PanelTitleClick(cell); }));
    }

    // Enter in a field does what the button beside it does.
    connect(edtSearch, &QLineEdit::returnPressed, this, guarded(boxes_, this, &TForm1::Button3Click));
    connect(edtyear, &QLineEdit::returnPressed, this, guarded(boxes_, this, &TForm1::Button5Click));
    connect(edtmon, &QLineEdit::returnPressed, this, guarded(boxes_, this, &TForm1::Button5Click));
}

void TForm1::setTabOrder()
{
    // Each call hooks one widget behind the one before it, so the list gives the order of the Tab
    // key: fields, buttons, then cells in reading order. Cells that show no day stay in the chain
    // but take no focus.
    QWidget *previous = edtSearch;
    for (QWidget *next :
         std::initializer_list<QWidget *>{edtyear, edtmon, Button3, Button4, Button1, Button2, Button5}) {
        QWidget::setTabOrder(previous, next);
        previous = next;
    }
    for (Panel *cell : DayPanels) {
        QWidget::setTabOrder(previous, cell);
        previous = cell;
    }
}

void TForm1::closeEvent(QCloseEvent *event)
{
    // closeHidesWindow_ may be unset. When it answers true the window is only hidden, so the
    // editor is not asked about its text and closed() is not emitted.
    if (closeHidesWindow_ && closeHidesWindow_()) {
        hide();
        event->ignore();
        return;
    }
    // Quitting must not drop what the user typed into the day editor without a question.
    bool settled = true;
    // A false from runGuarded counts as unsettled: if the question or the saving fails, the window
    // stays open with the text still in the editor.
    if (!runGuarded(boxes_, [&] { settled = Form2.settleUnsavedText(); }))
        settled = false;
    if (!settled) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
    // Emitted only for a close that went through; the early returns above and an event the base
    // class refuses leave it out.
    if (event->isAccepted())
        emit closed();
}

// Also the keyboard's way back to the current month. It overwrites both fields with the clock's
// date and renders through the button, as a click would.
void TForm1::FormCreate()
{
    const QDate today = clock_.today();
    edtyear->setText(FormatDateTime(QStringLiteral("yyyy"), today));
    edtmon->setText(FormatDateTime(QStringLiteral("mm"), today));
    Button5->click();
}

void TForm1::Button5Click()
{
    // However the rendering ends, what reads the grid follows the page it then shows.
    page_ = MonthPage();
    // Runs at the normal end, at the early return below and when StrToDate throws. In the last two
    // cases page_ is still the empty page, so the heading and marks are brought in line with a
    // blank grid. Because it runs from a destructor, pageWasRendered must let no exception out.
    const auto pageFollowsGrid = qScopeGuard([this] { pageWasRendered(); });
    for (int i = 0; i <= lastHandledIndex; ++i) {
        DayPanels[i]->setCaption(QString());
        DayPanels[i]->setAccessibleName(QString());
        DayPanels[i]->clearDayNotes();
        DayPanels[i]->setColor(clBtnFace);
    }
    paintDesignedFills();

    const qint32 year = fieldToIntDef(edtyear->text(), 0);
    const qint32 month = fieldToIntDef(edtmon->text(), 0);
    // Text that does not convert becomes 0, so it gets the same message as a typed 0. A month such
    // as 13 passes this test and fails in StrToDate instead.
    if (year == 0 || month == 0) {
        boxes_.showMessageBox(MessageBoxKind::Plain, QStringLiteral("入力値を見直してください"));
        return;
    }

    const QDate first = StrToDate(Format("%04d/%02d/%d", year, month, 1));
    // Cells outside the month have to end up with tag 0, since the search takes its days from the
    // tags and not from page_.
    for (int i = 0; i <= lastHandledIndex; ++i)
        DayPanels[i]->Tag = 0;
    page_ = MonthPage(first.year(), first.month());
    // Cells before the 1st and after the last day have no valid date and stay blank. In a month
    // that starts on a Wednesday the 1st is index 3 and a 31st is index 33.
    for (int i = 0; i <= lastHandledIndex; ++i) {
        const QDate day = page_.dateAt(i);
        if (!day.isValid())
            continue;
        Panel *cell = DayPanels[i];
        cell->setCaption(FormatDateTime(QStringLiteral("d"), day));
        cell->Tag = dayTag(day);
        cell->setAccessibleName(spokenDate(day));
    }
    // Must follow the loop above, as a cell counts as empty by its caption.
    greyEmptyCells();
}

// Brings everything that depends on page_ up to date, for a month and for the empty page alike.
// The signal comes last, so its receivers find the cells already marked.
void TForm1::pageWasRendered()
{
    heading_->showMonthOf(page_);
    todayFrame_->mark();
    showHolidays(page_, DayPanels);
    rokuyo_.mark();
    showErrandMarks();
    emit pageChanged(page_);
}

// Goes through the fields, replacing what was typed there, so that they and the grid name the same
// month.
void TForm1::showMonthOf(QDate day)
{
    edtyear->setText(FormatDateTime(QStringLiteral("yyyy"), day));
    edtmon->setText(FormatDateTime(QStringLiteral("mm"), day));
    Button5Click();
}

void TForm1::openShownDay(QDate day)
{
    // A day the page does not show opens nothing; to reach another month, showMonthOf has to come
    // first.
    if (const std::optional<int> cell = page_.cellOf(day))
        openDayOf(DayPanels[*cell]);
}

void TForm1::showErrandMarks()
{
    errandMarks_->show();
}

void TForm1::greyEmptyCells()
{
    for (Panel *cell : DayPanels)
        if (cell->caption().isEmpty())
            cell->setColor(clMedGray);
}

// The Sunday and Saturday columns in their designed fills, every cell of them.
void TForm1::paintDesignedFills()
{
    // Weekday columns are left as they are, so callers that want them plain set clBtnFace first.
    // Blank Sundays and Saturdays are painted too, which is why greyEmptyCells has to come after
    // this.
    for (int i = 0; i < MonthPage::cellCount; ++i)
        if (const DesignedFill fill = MonthPage::fillOfColumn(i % 7); fill != DesignedFill::Weekday)
            DayPanels[i]->setColor(designedColor(fill));
}

void TForm1::Button1Click()
{
    stepMonth(-1);
}

void TForm1::Button2Click()
{
    stepMonth(+1);
}

// Moves the fields one month on or back without touching the grid. It walks day by day from the
// 1st until the month's number changes: back from 1 March takes one step, on from 1 December takes
// 31 and ends on 1 January of the next year, which also carries the year over.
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
    // A month has at most 31 days, so the number changes well before the count of 40, which merely
    // bounds the loop.
    for (int count = 0;;) {
        current = current.addDays(direction);
        m = StrToInt(FormatDateTime(QStringLiteral("mm"), current));
        if (m != month || ++count == 40)
            break;
    }
    // The fields are written only here, after the conversions and the end-of-calendar checks, so
    // an error above leaves them as the user typed them.
    edtmon->setText(Format("%i", m));
    edtyear->setText(Format("%i", StrToInt(FormatDateTime(QStringLiteral("yyyy"), current))));
}

// Takes the search's yellow away. Callers must run greyEmptyCells afterwards, since both the reset
// to clBtnFace and the designed fills also paint over the grey of blank cells.
void TForm1::ResetHighlight()
{
    for (int i = 0; i <= lastHandledIndex; ++i) {
        // One yellow cell is enough to reset them all, so the search for it ends there.
        if (DayPanels[i]->color() == clYellow) {
            for (int j = 0; j <= lastHandledIndex; ++j)
                DayPanels[j]->setColor(clBtnFace);
            break;
        }
    }
    paintDesignedFills();
}

void TForm1::Button4Click()
{
    ResetHighlight();
    greyEmptyCells();
}

// Colours the days whose errand or repeats contain the text. A field that is no number fails
// before the old highlight is removed; a month out of range fails after it.
void TForm1::Button3Click()
{
    const QString searchText = edtSearch->text();
    const qint32 year = fieldToInt(edtyear->text());
    const qint32 month = fieldToInt(edtmon->text());
    ResetHighlight();
    greyEmptyCells();

    // The fields are converted for their errors only: the days searched are the cells' tags.
    StrToDate(Format("%04d/%02d/%d", year, month, 1));
    // The days' errands from one read of the file.
    QStringList sections;
    // sections, stored and DayPanels are read with the same index below, so each cell adds a key,
    // blank ones included; skipping any would shift the results onto other days.
    for (int i = 0; i <= lastHandledIndex; ++i)
        sections.append(keyOfTag(DayPanels[i]->Tag));
    const QStringList stored = errands_.errandsOf(sections);
    const RepeatTexts repeats = repeatTextsOf(sections);
    for (int i = 0; i <= lastHandledIndex; ++i) {
        const qint32 key = DayPanels[i]->Tag;
        // value() returns a temporary that the reference keeps alive for this pass. A day without
        // repeats gives an empty list, for which none_of is true, so the stored errand alone
        // decides.
        const QStringList &onTheDay = repeats.value(sections[i]);
        if (!errandContains(stored[i], searchText) &&
            std::none_of(onTheDay.cbegin(), onTheDay.cend(),
                         [&](const QString &repeat) { return errandContains(repeat, searchText); }))
            continue;
        // Cells are matched by tag, not by index. Turning yellow also adds 「検索に一致」 to the cell's
        // spoken description.
        for (int j = 0; j <= lastHandledIndex; ++j)
            if (DayPanels[j]->Tag == key)
                DayPanels[j]->setColor(clYellow);
    }
}

// Gathers the repeats' texts by day key with one query over the whole span. Keys that are not a
// day, as for blank cells, are skipped.
TForm1::RepeatTexts TForm1::repeatTextsOf(const QStringList &sections) const
{
    QList<QDate> days;
    for (const QString &section : sections)
        if (const QDate day = dayOfKey(section); day.isValid())
            days.append(day);
    RepeatTexts texts;
    // With no days minmax_element would return the end iterator, which must not be dereferenced
    // below.
    if (days.isEmpty())
        return texts;
    const auto [first, last] = std::minmax_element(days.cbegin(), days.cend());
    // Both ends count, hence the + 1: the 1st to the 31st are 30 days apart and make 31 lists.
    // List i belongs to the day i after the first, so i = 4 is the 5th.
    const QList<QList<RepeatOnDay>> repeats = repeats_.onDays(*first, int(first->daysTo(*last)) + 1);
    for (qsizetype i = 0; i < repeats.size(); ++i)
        for (const RepeatOnDay &repeat : repeats[i])
            texts[dayKey(first->addDays(i))].append(repeat.text);
    return texts;
}

void TForm1::PanelTitleClick(Panel *Sender)
{
    // The caption is converted for its error only: an empty cell fails on it and opens nothing.
    StrToInt(Sender->caption());
    // Asked only after the caption has converted, so a click on a blank cell never raises the
    // question. When the answer is false the editor keeps the day it has.
    if (!Form2.settleUnsavedText())
        return;
    openDayOf(Sender);
}

void TForm1::openDayOf(const Panel *cell)
{
    // A cell opens the day the page shows in it; the fields may have been stepped since the grid was
    // rendered, so they are not read.
    const QDate day = page_.dateAt(int(std::find(DayPanels.begin(), DayPanels.end(), cell) - DayPanels.begin()));
    if (!day.isValid())
        return;
    // The errand is read from the store by the day's key at this moment, not taken from the text
    // the cell displays, which may also contain repeats.
    const QString key = dayKey(day);
    const QString label = Format("%04d/%02d/%02d", day.year(), day.month(), day.day());
    Form2.openDay(label, key, errands_.errandOf(key));
}
