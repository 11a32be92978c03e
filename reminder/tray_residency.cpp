#include "reminder/tray_residency.h"

#include "errand_file/errand_preview.h"
#include "reminder/reminder_settings.h"
#include "ui_common/program_icon.h"

#include <QMenu>
#include <QSystemTrayIcon>

TrayResidency::TrayResidency(ReminderSettings &settings, AutostartEntry autostart, QByteArray executablePath,
                             bool trayAvailable, std::function<QString()> todaysErrand, QObject *parent)
    : QObject(parent), settings_(settings), autostart_(std::move(autostart)),
      executablePath_(std::move(executablePath)), trayAvailable_(trayAvailable), todaysErrand_(std::move(todaysErrand))
{
    if (isOn()) {
        // The program may have moved since the entry was written.
        autostart_.write(executablePath_);
        showIcon(true);
    }
}

TrayResidency::~TrayResidency()
{
    delete menu_;
}

bool TrayResidency::isOn() const
{
    return trayAvailable_ && settings_.staysInTray();
}

std::optional<AutostartEntry::Refusal> TrayResidency::setOn(bool on)
{
    if (on) {
        const std::optional<AutostartEntry::Refusal> refusal =
            trayAvailable_ ? autostart_.write(executablePath_) : AutostartEntry::Refusal::Unwritable;
        if (refusal) {
            settings_.setStaysInTray(false);
            showIcon(false);
            return refusal;
        }
    } else {
        autostart_.remove();
    }
    settings_.setStaysInTray(on);
    showIcon(on);
    return std::nullopt;
}

QString TrayResidency::menuText() const
{
    return trayAvailable_ ? QStringLiteral("常駐してお知らせ")
                          : QStringLiteral("常駐してお知らせ（トレイがありません）");
}

void TrayResidency::refresh()
{
    if (!icon_)
        return;
    const QString errand = todaysErrand_();
    icon_->setToolTip(errand.isEmpty() ? QStringLiteral("ヒビノワ: 今日の用事はありません")
                                       : QStringLiteral("ヒビノワ: ") + errandPreview(errand));
}

void TrayResidency::showIcon(bool shown)
{
    if (!shown) {
        if (icon_)
            icon_->hide();
        return;
    }
    if (!icon_) {
        menu_ = new QMenu;
        menu_->setObjectName(QStringLiteral("trayMenu"));
        connect(menu_->addAction(QStringLiteral("カレンダーを開く")), &QAction::triggered, this,
                &TrayResidency::openCalendarRequested);
        connect(menu_->addAction(QStringLiteral("今日の用事")), &QAction::triggered, this,
                &TrayResidency::todaysErrandRequested);
        menu_->addSeparator();
        connect(menu_->addAction(QStringLiteral("終了")), &QAction::triggered, this, [this] {
            quitting_ = true;
            emit quitRequested();
        });
        icon_ = new QSystemTrayIcon(programIcon(), this);
        icon_->setObjectName(QStringLiteral("trayIcon"));
        icon_->setContextMenu(menu_);
        connect(icon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
                emit openCalendarRequested();
        });
    }
    refresh();
    icon_->show();
}
