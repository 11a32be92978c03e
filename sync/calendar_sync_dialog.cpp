#include "sync/calendar_sync_dialog.h"

#include "caldav/caldav_client.h"
#include "sync/calendar_sync_settings.h"
#include "sync/password_keeper.h"
#include "ui_common/form_building.h"
#include "ui_common/message_box.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

QString newCalendarName()
{
    return QStringLiteral("ヒビノワ");
}

// The calendar list's data: the calendar's URL; none in the first entry, which makes a new one.
constexpr int hrefRole = Qt::UserRole;

QPushButton *button(const QString &caption, const char *name, QWidget *parent)
{
    auto *made = new QPushButton(caption, parent);
    made->setObjectName(QString::fromLatin1(name));
    made->setAccessibleName(caption);
    made->setAutoDefault(false);
    return made;
}

QLineEdit *field(const QString &name, const char *objectName, QWidget *parent)
{
    auto *made = new QLineEdit(parent);
    made->setObjectName(QString::fromLatin1(objectName));
    made->setAccessibleName(name);
    return made;
}

// A label whose text is the information: a screen reader reads the text itself.
QLabel *infoLabel(const char *name, QWidget *parent)
{
    auto *made = new QLabel(parent);
    made->setObjectName(QString::fromLatin1(name));
    made->setWordWrap(true);
    made->setTextFormat(Qt::PlainText);
    made->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return made;
}

// A calendar as the list names it: its display name, or where it is when it has none.
QString calendarTitle(const CalDavCalendar &calendar)
{
    return calendar.displayName.isEmpty() ? calendar.href.path() : calendar.displayName;
}

} // namespace

CalendarSyncDialog::CalendarSyncDialog(CalendarSyncSettings &settings, PasswordKeeper &keeper, MessageBoxes &boxes,
                                       CalendarSyncHooks hooks, QNetworkAccessManager *manager, QWidget *parent)
    : QDialog(parent), settings_(settings), keeper_(keeper), boxes_(boxes), hooks_(std::move(hooks)),
      client_(new CalDavClient(manager, this))
{
    setObjectName(QStringLiteral("calendarSyncDialog"));
    setWindowTitle(QStringLiteral("カレンダーサーバーと同期"));
    auto *layout = new QVBoxLayout(this);
    pages_ = new QStackedWidget(this);
    pages_->setObjectName(QStringLiteral("syncPages"));
    pages_->addWidget(connectionPage());
    pages_->addWidget(syncOnPage());
    layout->addWidget(pages_);

    auto *row = new QHBoxLayout;
    row->addStretch();
    QPushButton *close = button(QStringLiteral("閉じる"), "closeButton", this);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    row->addWidget(close);
    layout->addLayout(row);

    if (const std::optional<CalendarServerAccount> account = settings_.load())
        showSyncOn(*account);
    else
        showConnection();
    resize(520, 440);
}

CalendarSyncDialog::~CalendarSyncDialog() = default;

QWidget *CalendarSyncDialog::connectionPage()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("connectionPage"));
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);

    auto *form = new QFormLayout;
    server_ = field(QStringLiteral("サーバー"), "serverField", page);
    server_->setPlaceholderText(QStringLiteral("https://cloud.example.org"));
    server_->setAccessibleDescription(QStringLiteral("サーバーのアドレス、またはカレンダーそのもののアドレス"));
    user_ = field(QStringLiteral("ユーザー名"), "userField", page);
    password_ = field(QStringLiteral("パスワード"), "passwordField", page);
    password_->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("サーバー(&S):"), server_);
    form->addRow(QStringLiteral("ユーザー名(&U):"), user_);
    form->addRow(QStringLiteral("パスワード(&P):"), password_);
    layout->addLayout(form);

    auto *connectRow = new QHBoxLayout;
    connect_ = button(QStringLiteral("接続する"), "connectButton", page);
    connectRow->addWidget(connect_);
    connectionStatus_ = infoLabel("connectionStatus", page);
    connectRow->addWidget(connectionStatus_, 1);
    layout->addLayout(connectRow);

    auto *heading = new QLabel(QStringLiteral("カレンダー(&C):"), page);
    calendars_ = new QListWidget(page);
    calendars_->setObjectName(QStringLiteral("calendarList"));
    calendars_->setAccessibleName(QStringLiteral("カレンダー"));
    heading->setBuddy(calendars_);
    layout->addWidget(heading);
    layout->addWidget(calendars_, 1);

    auto *startRow = new QHBoxLayout;
    startRow->addStretch();
    start_ = button(QStringLiteral("同期を始める"), "startButton", page);
    startRow->addWidget(start_);
    layout->addLayout(startRow);

    connect(connect_, &QPushButton::clicked, this, guarded(boxes_, this, &CalendarSyncDialog::connectToServer));
    connect(start_, &QPushButton::clicked, this, guarded(boxes_, this, &CalendarSyncDialog::startSync));
    // Another server, user or password: the calendars listed are no longer theirs.
    for (QLineEdit *edited : {server_, user_, password_})
        connect(edited, &QLineEdit::textEdited, this, &CalendarSyncDialog::forgetConnection);
    connect(calendars_, &QListWidget::currentRowChanged, this, &CalendarSyncDialog::updateStartButton);
    updateStartButton();
    return page;
}

QWidget *CalendarSyncDialog::syncOnPage()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("syncOnPage"));
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    serverShown_ = infoLabel("serverShown", page);
    calendarShown_ = infoLabel("calendarShown", page);
    lastSync_ = infoLabel("lastSync", page);
    keyringNote_ = infoLabel("keyringNote", page);
    for (QLabel *label : {serverShown_, calendarShown_, lastSync_, keyringNote_})
        layout->addWidget(label);
    say(keyringNote_, QString());
    layout->addStretch();

    auto *row = new QHBoxLayout;
    row->addStretch();
    QPushButton *stop = button(QStringLiteral("同期をやめる"), "stopButton", page);
    connect(stop, &QPushButton::clicked, this, guarded(boxes_, this, &CalendarSyncDialog::stopSync));
    row->addWidget(stop);
    layout->addLayout(row);
    return page;
}

bool CalendarSyncDialog::showsSyncOn() const
{
    return pages_->currentIndex() == 1;
}

void CalendarSyncDialog::showSyncOn(const CalendarServerAccount &account)
{
    say(serverShown_, QStringLiteral("サーバー: %1").arg(account.serverAddress));
    say(calendarShown_, QStringLiteral("カレンダー: %1")
                            .arg(account.calendarName.isEmpty() ? account.calendar.path() : account.calendarName));
    say(lastSync_, QStringLiteral("まだ同期していません"));
    // The password stays with the keeper and the sync, not in a hidden field.
    clearConnection();
    pages_->setCurrentIndex(1);
}

void CalendarSyncDialog::showConnection()
{
    clearConnection();
    say(keyringNote_, QString());
    pages_->setCurrentIndex(0);
}

void CalendarSyncDialog::clearConnection()
{
    server_->clear();
    user_->clear();
    password_->clear();
    say(connectionStatus_, QString());
    forgetConnection();
}

void CalendarSyncDialog::showOutcome(bool ok, const QString &failure, const QDateTime &when)
{
    const QString at = when.toString(QStringLiteral("yyyy/MM/dd HH:mm"));
    say(lastSync_, ok ? QStringLiteral("最後の同期: %1").arg(at)
                      : QStringLiteral("同期できませんでした（%1）: %2").arg(at, failure));
}

void CalendarSyncDialog::say(QLabel *label, const QString &text)
{
    label->setText(text);
    label->setAccessibleName(text);
    label->setVisible(!text.isEmpty());
}

void CalendarSyncDialog::setBusy(bool busy)
{
    busy_ = busy;
    connect_->setEnabled(!busy);
    calendars_->setEnabled(!busy);
    updateStartButton();
}

void CalendarSyncDialog::updateStartButton()
{
    const QListWidgetItem *chosen = calendars_->currentItem();
    start_->setEnabled(!busy_ && connection_ && chosen && (chosen->flags() & Qt::ItemIsEnabled));
}

void CalendarSyncDialog::forgetConnection()
{
    connection_.reset();
    calendars_->clear();
    updateStartButton();
}

void CalendarSyncDialog::connectToServer()
{
    forgetConnection();
    setBusy(true);
    say(connectionStatus_, QStringLiteral("接続しています…"));
    Connection asked{server_->text().trimmed(), user_->text(), password_->text(), {}};
    client_->discover(asked.address, asked.user, asked.password,
                      [this, asked](const CalDavResult<CalDavDiscovery> &found) mutable {
                          setBusy(false);
                          if (!found.ok()) {
                              say(connectionStatus_, found.failure().sentence);
                              return;
                          }
                          asked.found = found.value();
                          connection_ = asked;
                          listCalendars(found.value());
                      });
}

void CalendarSyncDialog::listCalendars(const CalDavDiscovery &found)
{
    auto *makeNew = new QListWidgetItem(QStringLiteral("新しいカレンダー「%1」を作る").arg(newCalendarName()));
    // A calendar's own address leads to no home to make one in.
    if (found.home.isEmpty())
        makeNew->setFlags(makeNew->flags() & ~Qt::ItemIsEnabled);
    calendars_->addItem(makeNew);
    for (const CalDavCalendar &calendar : found.calendars) {
        auto *item = new QListWidgetItem(calendarTitle(calendar));
        item->setData(hrefRole, calendar.href);
        item->setToolTip(calendar.href.toString());
        calendars_->addItem(item);
    }
    calendars_->setCurrentRow(found.home.isEmpty() && calendars_->count() > 1 ? 1 : 0);
    say(connectionStatus_, found.calendars.isEmpty() ? QStringLiteral("カレンダーがまだありません。新しく作れます")
                                                     : QStringLiteral("同期するカレンダーを選んでください"));
    updateStartButton();
}

void CalendarSyncDialog::startSync()
{
    const QListWidgetItem *chosen = calendars_->currentItem();
    if (!connection_ || !chosen)
        return;
    CalendarServerAccount account{connection_->address, connection_->user, chosen->data(hrefRole).toUrl(),
                                  chosen->text()};
    if (account.isSet()) {
        keepPasswordAndStart(account);
        return;
    }
    setBusy(true);
    say(connectionStatus_, QStringLiteral("カレンダーを作っています…"));
    client_->makeCalendar(
        connection_->found.home, newCalendarName(), [this, account](const CalDavResult<CalDavCalendar> &made) mutable {
            if (!made.ok()) {
                setBusy(false);
                say(connectionStatus_, made.failure().sentence);
                return;
            }
            account.calendar = made.value().href;
            account.calendarName = made.value().displayName.isEmpty() ? newCalendarName() : made.value().displayName;
            keepPasswordAndStart(account);
        });
}

void CalendarSyncDialog::keepPasswordAndStart(const CalendarServerAccount &account)
{
    setBusy(true);
    settings_.save(account);
    const QString password = connection_->password;
    // The keeper answers later; the dialog may be gone by then, the sync is to start all the same.
    QPointer<CalendarSyncDialog> dialog(this);
    keeper_.keep(account.user, account.calendar, password,
                 [dialog, account, password, start = hooks_.start](const PasswordKeeper::Kept &kept) {
                     if (dialog) {
                         dialog->setBusy(false);
                         dialog->showSyncOn(account);
                         dialog->say(dialog->keyringNote_, kept.problem);
                     }
                     if (start)
                         start(account, password);
                 });
}

void CalendarSyncDialog::stopSync()
{
    const MessageBoxAnswer answer = boxes_.askQuestion(
        QStringLiteral("カレンダーサーバーとの同期をやめますか？\n"
                       "サーバーのアドレスとパスワードを忘れます。用事もサーバーの予定も消しません。"),
        {QStringLiteral("同期をやめる"), QString(), QStringLiteral("キャンセル"), true});
    if (answer != MessageBoxAnswer::Yes)
        return;
    if (const std::optional<CalendarServerAccount> account = settings_.load())
        keeper_.forget(account->user, account->calendar, [] {});
    settings_.forget();
    showConnection();
    if (hooks_.stop)
        hooks_.stop();
}
