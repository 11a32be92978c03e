#include "day_editor/unit2.h"

#include "calendar_rules/day_key.h"
#include "day_editor/countdown.h"
#include "day_editor/countdown_clock.h"
#include "day_editor/minutes_text.h"
#include "errand_file/errand_store.h"
#include "repeat_editing/day_repeats_panel.h"
#include "repeat_editing/repeat_commands.h"
#include "ui_common/attention.h"
#include "ui_common/form_building.h"
#include "ui_common/handler_guard.h"
#include "ui_common/message_box.h"
#include "ui_common/program_icon.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr const char *hintProperty = "hint";

// A text as the editor holds it: CR LF, CR and LF each end a line.
QString editorLines(const QString &text)
{
    QString lines = text;
    return lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
}

} // namespace

// A dialog-type window is what the window system keeps above its owner; the hints give it the
// sizeable frame with minimise and maximise boxes of an ordinary window.
TForm2::TForm2(ErrandStore &errands, RepeatCommands &repeats, MessageBoxes &boxes, const CountdownClock &countdownClock,
               Attention &attention, QWidget *owner, DisplaySize size)
    : QWidget(owner, Qt::Dialog | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint), errands_(errands),
      repeats_(repeats), boxes_(boxes), attention_(attention), countdown_(new Countdown(countdownClock, this)),
      unsavedText_(boxes), openedErrand_(errands, boxes)
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QString());
    setFont(designFont(11));
    setWindowIcon(programIcon());
    resize(794, 495);
    createControls();
    size.applyTo(this);
}

void TForm2::createControls()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel1->setFixedHeight(169);
    layout->addWidget(Panel1);

    const auto label = [this](QLabel *&member, const char *name, QRect geometry, const QString &caption, QFont font) {
        member = new QLabel(caption, Panel1);
        member->setObjectName(QString::fromLatin1(name));
        member->setFont(font);
        member->setGeometry(geometry);
    };
    const auto button = [this](QPushButton *&member, const char *name, QRect geometry, const QString &caption,
                               void (TForm2::*handler)()) {
        member = addHandledButton(boxes_, this, Panel1, name, geometry, caption, handler);
    };

    // The date and the remaining time are the information: a screen reader speaks their text, so
    // neither label gets a fixed name, and their descriptions say what the value is.
    label(lblTime, "lblTime", {324, 32, 124, 39}, QStringLiteral("00:00:00"), designFont(32));
    lblTime->setAccessibleDescription(QStringLiteral("残り時間"));
    label(lblDay, "lblDay", {23, 32, 0, 18}, QString(), designFont(15));
    lblDay->setAccessibleDescription(QStringLiteral("日付"));

    edtTime = new QLineEdit(Panel1);
    edtTime->setObjectName(QStringLiteral("edtTime"));
    edtTime->setAccessibleName(QStringLiteral("タイマーの分"));
    edtTime->setGeometry(288, 96, 89, 21);

    label(Label2, "Label2", {383, 98, 13, 14}, QStringLiteral("分"), designFont(12, true));
    Label2->setAccessibleName(Label2->text());

    button(btnTime, "btnTime", {424, 94, 75, 25}, QStringLiteral("スタート"), &TForm2::btnTimeClick);
    button(btnReset, "btnReset", {520, 94, 90, 25}, QStringLiteral("タイマーリセット"), &TForm2::btnResetClick);
    button(Button1, "Button1", {23, 138, 106, 25}, QStringLiteral("変換"), &TForm2::Button1Click);
    button(Button2, "Button2", {632, 138, 105, 25}, QStringLiteral("内容を保存する"), &TForm2::Button2Click);
    button(repeatButton, "repeatButton", {632, 32, 105, 25}, QStringLiteral("繰り返し…"), &TForm2::repeatButtonClick);

    Memo = new QPlainTextEdit(this);
    Memo->setObjectName(QStringLiteral("Memo"));
    Memo->setAccessibleName(QStringLiteral("用事"));
    Memo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab leaves the errand for the buttons, as in any form; Ctrl+Tab types a tab character.
    Memo->setTabChangesFocus(true);
    Memo->installEventFilter(this);
    dayRepeats = new DayRepeatsPanel(repeats_, boxes_, this);
    dayRepeats->setFixedWidth(290);
    auto *besideTheErrand = new QHBoxLayout;
    besideTheErrand->setSpacing(0);
    besideTheErrand->addWidget(Memo, 1);
    besideTheErrand->addWidget(dayRepeats);
    layout->addLayout(besideTheErrand);

    connect(new QShortcut(QKeySequence::Save, this), &QShortcut::activated, this,
            guarded(boxes_, this, &TForm2::Button2Click));
    connect(edtTime, &QLineEdit::returnPressed, this, guarded(boxes_, this, &TForm2::btnTimeClick));

    TTime = countdown_->timer();
    connect(countdown_, &Countdown::ticked, this, guarded(boxes_, this, &TForm2::TTimeTimer));

    QWidget::setTabOrder(edtTime, btnTime);
    QWidget::setTabOrder(btnTime, Button2);
    QWidget::setTabOrder(Button2, btnReset);
    QWidget::setTabOrder(btnReset, Button1);
    QWidget::setTabOrder(Button1, Memo);
    QWidget::setTabOrder(Memo, repeatButton);
    QWidget::setTabOrder(repeatButton, dayRepeats);
}

QString TForm2::memoText() const
{
    // The raw text, not toPlainText(): that one also turns no-break spaces into spaces, and an errand
    // must come back exactly as it was typed. Lines are separated by paragraph separators, and a line
    // break typed with Shift+Enter is a line separator.
    const QString lineBreak = QStringLiteral("\r\n");
    return Memo->document()
        ->toRawText()
        .replace(QChar::ParagraphSeparator, lineBreak)
        .replace(QChar::LineSeparator, lineBreak);
}

void TForm2::setMemoText(const QString &text)
{
    Memo->setPlainText(editorLines(text));
}

QString TForm2::dayHint() const
{
    return lblDay->property(hintProperty).toString();
}

void TForm2::showDay(const QString &caption, const QString &section)
{
    lblDay->setText(caption);
    lblDay->resize(lblDay->sizeHint().width(), 18);
    lblDay->setProperty(hintProperty, section);
    dayRepeats->showDay(dayOfKey(section));
    setAccessibleName(caption);
    show();
    raise();
    activateWindow();
}

void TForm2::openDay(const QString &caption, const QString &section, const QString &errand)
{
    showStoredErrand(errand);
    showDay(caption, section);
    Memo->setFocus(Qt::OtherFocusReason);
}

bool TForm2::hasUnsavedText() const
{
    return !dayHint().isEmpty() && unsavedText_.differs(memoText());
}

bool TForm2::settleUnsavedText()
{
    return !hasUnsavedText() || unsavedText_.ask([this] { return saveDay(); });
}

void TForm2::followStoredErrand()
{
    dayRepeats->refresh();
    if (dayHint().isEmpty() || hasUnsavedText())
        return;
    const QString stored = errands_.errandOf(dayHint());
    // Another day's change leaves the text, its caret and its undo alone.
    if (stored != openedErrand_.errand())
        showStoredErrand(stored);
}

void TForm2::showStoredErrand(const QString &errand)
{
    setMemoText(errand);
    unsavedText_.remember(memoText());
    openedErrand_.remember(errand);
}

void TForm2::reloadStoredErrand(const QString &errand)
{
    // One edit on the editor's undo stack, where setPlainText would clear it: the text typed is one
    // Ctrl+Z away. The document counts as unmodified here, and modified again after that Ctrl+Z.
    QTextCursor everything(Memo->document());
    everything.beginEditBlock();
    everything.select(QTextCursor::Document);
    everything.insertText(editorLines(errand));
    everything.endEditBlock();
    Memo->setTextCursor(everything);
    Memo->document()->setModified(false);
    unsavedText_.remember(memoText());
    openedErrand_.remember(errand);
}

void TForm2::keyPressEvent(QKeyEvent *event)
{
    // Esc puts the editor away with its text, as the close box does.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        hide();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool TForm2::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Memo && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Tab && key->modifiers() == Qt::ControlModifier) {
            Memo->insertPlainText(QStringLiteral("\t"));
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TForm2::Button2Click()
{
    saveDay();
}

bool TForm2::saveDay()
{
    const QString key = dayHint();
    const QString text = memoText();
    const OpenedErrand::SaveResult saved = openedErrand_.save(key, text);
    switch (saved.outcome) {
    case OpenedErrand::Outcome::Saved:
        unsavedText_.remember(text);
        emit errandSaved(key, text);
        return true;
    case OpenedErrand::Outcome::ShowStored:
        reloadStoredErrand(saved.storedErrand);
        return true;
    case OpenedErrand::Outcome::Kept:
        break;
    }
    return false;
}

void TForm2::Button1Click()
{
    const QString text = memoText();
    QString converted = text;
    converted.replace(QStringLiteral("BR"), QStringLiteral("\n"), Qt::CaseInsensitive);
    if (converted != text)
        setMemoText(converted);
}

void TForm2::btnTimeClick()
{
    if (countdown_->remainingSeconds() == 0)
        countdown_->load(secondsOfMinutesText(edtTime->text()));
    if (countdown_->isRunning()) {
        btnTime->setText(QStringLiteral("スタート"));
        countdown_->pause();
    } else {
        btnTime->setText(QStringLiteral("ストップ"));
        countdown_->start();
    }
}

void TForm2::TTimeTimer()
{
    switch (countdown_->tick()) {
    case TickOutcome::TimeUp: // the countdown has stopped its timer
        attention_.askForAttention(this, QStringLiteral("時間です"), lblDay->text());
        boxes_.showMessageBox(MessageBoxKind::Plain, QStringLiteral("時間です"));
        break;
    case TickOutcome::ShowTime:
        lblTime->setText(remainingTimeText(countdown_->remainingSeconds()));
        break;
    case TickOutcome::Silent:
        break;
    }
}

void TForm2::repeatButtonClick()
{
    const QDate day = dayOfKey(dayHint());
    if (!day.isValid())
        return;
    repeats_.add(day, this);
}

void TForm2::btnResetClick()
{
    btnTime->setText(QStringLiteral("スタート"));
    lblTime->setText(remainingTimeText(0));
    edtTime->clear();
    countdown_->reset();
}
