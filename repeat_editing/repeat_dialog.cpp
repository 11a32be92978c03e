/*
 * Turns a RepeatRule into form controls and back. The constructor makes the controls and then
 * fills them with showRule(); on 保存, saveClick() collects a new rule with rule(), checks it, and
 * passes it to the callback before closing. The dialog itself stores nothing in the book. Choices
 * in the combo boxes are tied to values by position in the tables at the top, so a table, its
 * captions and the pages of the kinds must keep the same order.
 */
#include "repeat_editing/repeat_dialog.h"

#include "foundation/app_error.h"
#include "repeat_rules/repeat_rule_words.h"
#include "ui_common/handler_guard.h"
#include "ui_common/message_box.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// The kinds in the order the list offers them.
constexpr RepeatRule::Kind kinds[] = {RepeatRule::Kind::Weekly, RepeatRule::Kind::EveryOtherWeek,
                                      RepeatRule::Kind::MonthlyDay, RepeatRule::Kind::MonthlyWeekday,
                                      RepeatRule::Kind::Yearly};
// Caption i belongs to kinds[i]; the combo box holds just the index, and pageOfKind in
// showKindOptions() follows the same order.
constexpr const char16_t *kindCaptions[] = {u"毎週", u"隔週", u"毎月の日にち", u"毎月の第N曜日", u"毎年"};

constexpr HolidayHandling holidayChoices[] = {HolidayHandling::Keep, HolidayHandling::PreviousWeekday,
                                              HolidayHandling::NextWeekday, HolidayHandling::Skip};
// In the order of holidayChoices, which turns the chosen index back into a value.
constexpr const char16_t *holidayCaptions[] = {u"そのまま", u"前の平日にする", u"次の平日にする", u"その日はなし"};

// Monday first, to match Qt::DayOfWeek, which runs from Monday = 1 to Sunday = 7: index i is the
// weekday i + 1, so 水 at index 2 is Wednesday, 3.
constexpr const char16_t *weekdayCaptions[] = {u"月", u"火", u"水", u"木", u"金", u"土", u"日"};
// 第1 … 第5, then 最終 (-1).
constexpr int weeksOfMonth[] = {1, 2, 3, 4, 5, -1};

// Days 1 to 31 take the indexes 0 to 30, so the entry added after them has index 31. In the rule
// itself the last day is -1.
constexpr int lastDayChoice = 31; // the index of 末日 among the month's days

QString dateFormat()
{
    return QStringLiteral("yyyy/MM/dd");
}

// A row of check boxes named `namePrefix`1, 2, …, each spoken as its caption and `spokenSuffix`.
QList<QCheckBox *> checkBoxRow(QWidget *parent, QHBoxLayout *row, const QStringList &captions,
                               const QString &namePrefix, const QString &spokenSuffix)
{
    QList<QCheckBox *> boxes;
    for (int i = 0; i < captions.size(); ++i) {
        auto *box = new QCheckBox(captions[i], parent);
        box->setObjectName(namePrefix + QString::number(i + 1));
        box->setAccessibleName(captions[i] + spokenSuffix);
        row->addWidget(box);
        boxes.append(box);
    }
    row->addStretch();
    return boxes;
}

QStringList captionsOf(std::initializer_list<const char16_t *> texts)
{
    QStringList captions;
    for (const char16_t *text : texts)
        captions.append(QString::fromUtf16(text));
    return captions;
}

QStringList weekdayCaptionList()
{
    QStringList captions;
    for (const char16_t *text : weekdayCaptions)
        captions.append(QString::fromUtf16(text));
    return captions;
}

} // namespace

// The skipped days are copied here because no control shows them; rule() puts them back. The
// controls must exist before showRule() fills them.
RepeatDialog::RepeatDialog(const RepeatRule &rule, MessageBoxes &boxes, std::function<void(const RepeatRule &)> save,
                           QWidget *parent)
    : QDialog(parent), boxes_(boxes), save_(std::move(save)), skippedDays_(rule.skippedDays)
{
    setObjectName(QStringLiteral("repeatDialog"));
    setWindowTitle(QStringLiteral("繰り返しの用事"));
    // Blocks only the window it belongs to, which suits open(): the caller goes on at once and
    // gets the result through `save`.
    setWindowModality(Qt::WindowModal);
    createControls();
    showRule(rule);
}

void RepeatDialog::createControls()
{
    text_ = new QPlainTextEdit(this);
    text_->setObjectName(QStringLiteral("repeatText"));
    text_->setAccessibleName(QStringLiteral("用事"));
    // Tab moves on to the next control instead of entering a tab character in the errand.
    text_->setTabChangesFocus(true);
    text_->setFixedHeight(text_->fontMetrics().lineSpacing() * 3 + 12);

    kind_ = new QComboBox(this);
    kind_->setObjectName(QStringLiteral("repeatKind"));
    kind_->setAccessibleName(QStringLiteral("繰り返し"));
    for (const char16_t *caption : kindCaptions)
        kind_->addItem(QString::fromUtf16(caption));

    // The pages are numbered in the order they are added: weekdays 0, day of the month 1, weekday
    // of the month 2, yearly 3. showKindOptions() relies on these numbers.
    kindOptions_ = new QStackedWidget(this);
    kindOptions_->setObjectName(QStringLiteral("kindOptions"));

    auto *weekly = new QWidget(kindOptions_);
    auto *weeklyRow = new QHBoxLayout(weekly);
    weeklyRow->setContentsMargins(0, 0, 0, 0);
    weekdays_ = checkBoxRow(weekly, weeklyRow, weekdayCaptionList(), QStringLiteral("weekday"), QStringLiteral("曜"));
    kindOptions_->addWidget(weekly);

    auto *monthly = new QWidget(kindOptions_);
    auto *monthlyRow = new QHBoxLayout(monthly);
    monthlyRow->setContentsMargins(0, 0, 0, 0);
    monthDay_ = new QComboBox(monthly);
    monthDay_->setObjectName(QStringLiteral("monthDay"));
    monthDay_->setAccessibleName(QStringLiteral("日にち"));
    for (int day = 1; day <= 31; ++day)
        monthDay_->addItem(QStringLiteral("%1日").arg(day));
    // Must directly follow 31日, to land on lastDayChoice.
    monthDay_->addItem(QStringLiteral("末日"));
    monthlyRow->addWidget(monthDay_);
    monthlyRow->addStretch();
    kindOptions_->addWidget(monthly);

    auto *monthlyWeekday = new QWidget(kindOptions_);
    auto *weekdayRows = new QVBoxLayout(monthlyWeekday);
    weekdayRows->setContentsMargins(0, 0, 0, 0);
    auto *weeksRow = new QHBoxLayout;
    // The six captions stand in the order of weeksOfMonth, with 最終 last for -1.
    weeksOfMonth_ = checkBoxRow(monthlyWeekday, weeksRow, captionsOf({u"第1", u"第2", u"第3", u"第4", u"第5", u"最終"}),
                                QStringLiteral("weekOfMonth"), QString());
    auto *daysRow = new QHBoxLayout;
    monthWeekdays_ = checkBoxRow(monthlyWeekday, daysRow, weekdayCaptionList(), QStringLiteral("monthWeekday"),
                                 QStringLiteral("曜"));
    weekdayRows->addLayout(weeksRow);
    weekdayRows->addLayout(daysRow);
    kindOptions_->addWidget(monthlyWeekday);

    // Yearly repeats have nothing to choose here; the label only tells which month and day follow
    // from the start.
    yearlyDay_ = new QLabel(kindOptions_);
    yearlyDay_->setObjectName(QStringLiteral("yearlyDay"));
    kindOptions_->addWidget(yearlyDay_);

    start_ = new QDateEdit(this);
    start_->setObjectName(QStringLiteral("repeatStart"));
    start_->setAccessibleName(QStringLiteral("始まり"));
    start_->setDisplayFormat(dateFormat());
    start_->setCalendarPopup(true);
    // Widens the range downwards, since QDateEdit by default begins in 1752.
    start_->setDateRange(QDate(1, 1, 1), QDate(9999, 12, 31));

    holidays_ = new QComboBox(this);
    holidays_->setObjectName(QStringLiteral("repeatHolidays"));
    holidays_->setAccessibleName(QStringLiteral("土日祝のとき"));
    for (const char16_t *caption : holidayCaptions)
        holidays_->addItem(QString::fromUtf16(caption));

    auto *endRow = new QHBoxLayout;
    noEnd_ = new QRadioButton(QStringLiteral("なし"), this);
    noEnd_->setObjectName(QStringLiteral("noEnd"));
    noEnd_->setAccessibleName(QStringLiteral("終わりなし"));
    endOn_ = new QRadioButton(QStringLiteral("日付"), this);
    endOn_->setObjectName(QStringLiteral("endOn"));
    endOn_->setAccessibleName(QStringLiteral("終わりの日付を決める"));
    end_ = new QDateEdit(this);
    end_->setObjectName(QStringLiteral("repeatEnd"));
    end_->setAccessibleName(QStringLiteral("終わりの日付"));
    end_->setDisplayFormat(dateFormat());
    end_->setCalendarPopup(true);
    end_->setDateRange(QDate(1, 1, 1), QDate(9999, 12, 31));
    auto *endChoice = new QButtonGroup(this);
    endChoice->addButton(noEnd_);
    endChoice->addButton(endOn_);
    endRow->addWidget(noEnd_);
    endRow->addWidget(endOn_);
    endRow->addWidget(end_);
    endRow->addStretch();

    saveButton_ = new QPushButton(QStringLiteral("保存"), this);
    saveButton_->setObjectName(QStringLiteral("saveRepeat"));
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter in a field such
    // as a date could then press one and save or cancel unasked.
    saveButton_->setAutoDefault(false);
    auto *cancel = new QPushButton(QStringLiteral("キャンセル"), this);
    cancel->setObjectName(QStringLiteral("cancelRepeat"));
    cancel->setAutoDefault(false);
    auto *buttonRow = new QHBoxLayout;
    buttonRow->addStretch();
    buttonRow->addWidget(saveButton_);
    buttonRow->addWidget(cancel);

    auto *form = new QFormLayout(this);
    form->addRow(QStringLiteral("用事"), text_);
    form->addRow(QStringLiteral("繰り返し"), kind_);
    form->addRow(QString(), kindOptions_);
    form->addRow(QStringLiteral("始まり"), start_);
    form->addRow(QStringLiteral("土日祝のとき"), holidays_);
    form->addRow(QStringLiteral("終わり"), endRow);
    form->addRow(buttonRow);

    // Connected after the combo box is filled, so adding the entries does not call the slot.
    connect(kind_, &QComboBox::currentIndexChanged, this, &RepeatDialog::showKindOptions);
    connect(start_, &QDateEdit::dateChanged, this, &RepeatDialog::followStart);
    connect(endOn_, &QRadioButton::toggled, end_, &QWidget::setEnabled);
    // saveClick() throws for a faulty rule or a failed save, and an exception must not travel
    // through Qt's signal delivery; runGuarded() stands in between.
    connect(saveButton_, &QPushButton::clicked, this, [this] { runGuarded(boxes_, [this] { saveClick(); }); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void RepeatDialog::showRule(const RepeatRule &rule)
{
    // The rule's text has CRLF line ends while the editor works with LF. The copy is needed
    // because replace() changes the string in place; rule() converts back.
    text_->setPlainText(QString(rule.text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    start_->setDate(rule.start);
    kind_->setCurrentIndex(int(std::find(std::begin(kinds), std::end(kinds), rule.kind) - std::begin(kinds)));
    // Called directly because setCurrentIndex() sends no signal when the index stays the same, as
    // with a weekly rule in a new dialog.
    showKindOptions();

    // Each kind's controls show the rule's own values where it has them, else what the start suggests.
    const Qt::DayOfWeek startWeekday = Qt::DayOfWeek(rule.start.dayOfWeek());
    // With no weekdays in the rule, a start on a Wednesday ticks 水 alone. The pages of the other
    // kinds are filled as well, so changing the kind offers something sensible.
    const QList<Qt::DayOfWeek> weekdays = rule.weekdays.isEmpty() ? QList{startWeekday} : rule.weekdays;
    for (int i = 0; i < 7; ++i)
        weekdays_[i]->setChecked(weekdays.contains(Qt::DayOfWeek(i + 1)));

    const bool monthly = rule.kind == RepeatRule::Kind::MonthlyDay;
    // For the other kinds rule.monthDay is not used; the start's day is suggested instead. Day 15
    // selects index 14, and -1 selects 末日 at 31.
    const int monthDay = monthly ? rule.monthDay : rule.start.day();
    monthDay_->setCurrentIndex(monthDay == -1 ? lastDayChoice : monthDay - 1);

    QList<RepeatRule::WeekdayOfMonth> ofMonth = rule.weekdaysOfMonth;
    // The start's place among the same weekdays of its month: days 1 to 7 give 1, day 8 gives (8 -
    // 1) / 7 + 1 = 2, and day 31 gives 5. The suggestion is never 最終.
    if (ofMonth.isEmpty())
        ofMonth.append({(rule.start.day() - 1) / 7 + 1, startWeekday});
    // The pairs are spread over two rows of boxes: 第2水 and 第4水 tick 第2 and 第4 in one row and 水 in
    // the other. rule() joins the rows again.
    for (int i = 0; i < 6; ++i)
        weeksOfMonth_[i]->setChecked(
            std::any_of(ofMonth.cbegin(), ofMonth.cend(), [&](const auto &w) { return w.nth == weeksOfMonth[i]; }));
    for (int i = 0; i < 7; ++i)
        monthWeekdays_[i]->setChecked(std::any_of(ofMonth.cbegin(), ofMonth.cend(),
                                                  [&](const auto &w) { return w.day == Qt::DayOfWeek(i + 1); }));

    holidays_->setCurrentIndex(int(std::find(std::begin(holidayChoices), std::end(holidayChoices), rule.holidays) -
                                   std::begin(holidayChoices)));
    (rule.end ? endOn_ : noEnd_)->setChecked(true);
    // Without an end, the date field is given the start, as a first suggestion should the user
    // choose 日付.
    end_->setDate(rule.end.value_or(rule.start));
    // Set by hand, because checking noEnd_ in a new dialog does not toggle endOn_, and the field
    // would stay enabled.
    end_->setEnabled(rule.end.has_value());
    // Setting the start to the date the field already has sends no dateChanged, so the yearly
    // label is filled here in any case.
    followStart();
}

void RepeatDialog::followStart()
{
    const QDate start = start_->date();
    yearlyDay_->setText(QStringLiteral("毎年%1月%2日（始まりの日の月日）").arg(start.month()).arg(start.day()));
}

void RepeatDialog::showKindOptions()
{
    // Indexed like `kinds`: 毎週 and 隔週 share page 0, so ticked weekdays stay when switching between
    // them. An index of -1, for no selection, is treated as the first kind.
    static constexpr int pageOfKind[] = {0, 0, 1, 2, 3};
    kindOptions_->setCurrentIndex(pageOfKind[std::max(0, kind_->currentIndex())]);
}

// Reads only the page of the chosen kind; what is ticked or selected on the other pages stays out
// of the rule. The result may still be faulty, such as a weekly rule with no weekday, so
// saveClick() has it checked.
RepeatRule RepeatDialog::rule() const
{
    RepeatRule rule;
    rule.text = text_->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    rule.kind = kinds[std::max(0, kind_->currentIndex())];
    rule.start = start_->date();
    switch (rule.kind) {
    case RepeatRule::Kind::Weekly:
    case RepeatRule::Kind::EveryOtherWeek:
        for (int i = 0; i < 7; ++i)
            if (weekdays_[i]->isChecked())
                rule.weekdays.append(Qt::DayOfWeek(i + 1));
        break;
    case RepeatRule::Kind::MonthlyDay:
        // The reverse of showRule(): index 14 gives day 15, and index 31 gives -1.
        rule.monthDay = monthDay_->currentIndex() == lastDayChoice ? -1 : monthDay_->currentIndex() + 1;
        break;
    case RepeatRule::Kind::MonthlyWeekday:
        // Every week ticked with every weekday ticked: 第2・第4 and 水 give the 2nd and the 4th Wednesday.
        for (int i = 0; i < 6; ++i)
            for (int day = 0; day < 7; ++day)
                if (weeksOfMonth_[i]->isChecked() && monthWeekdays_[day]->isChecked())
                    rule.weekdaysOfMonth.append({weeksOfMonth[i], Qt::DayOfWeek(day + 1)});
        break;
    // The start date, read above, already holds the month and day.
    case RepeatRule::Kind::Yearly:
        break;
    }
    rule.holidays = holidayChoices[std::max(0, holidays_->currentIndex())];
    // Otherwise `end` stays unset, whatever date the disabled field holds.
    if (endOn_->isChecked())
        rule.end = end_->date();
    // Without this, editing a repeat would bring back the days the user had skipped.
    rule.skippedDays = skippedDays_;
    return rule;
}

void RepeatDialog::saveClick()
{
    const RepeatRule chosen = rule();
    // The fault's text is itself the message for the user. Throwing here leaves the dialog open
    // with everything typed still in place.
    if (const QString fault = ruleFault(chosen); !fault.isEmpty())
        throw AppError(fault);
    // The callback may throw as well, when the repeat was changed elsewhere; accept() is then not
    // reached and the dialog stays open. Closing first would lose the user's input.
    save_(chosen);
    accept();
}
