/*
 * Keeps the saved choice, the autostart entry and the tray icon in step. The choice alone does not
 * make the feature on: isOn() works it out afresh from the choice and the presence of a tray. The
 * constructor shows the icon, or looks out for a tray when the choice was made but none is there;
 * setOn() and trayAppeared() carry the later changes. The icon and its menu are made at the first
 * showing and then kept, hidden or shown.
 */
#include "reminder/tray_residency.h"

#include "errand_file/errand_preview.h"
#include "reminder/reminder_settings.h"
#include "reminder/tray_availability.h"
#include "ui_common/program_icon.h"

#include <QMenu>
#include <QSystemTrayIcon>
#include <utility>

TrayResidency::TrayResidency(ReminderSettings &settings, AutostartEntry autostart, QByteArray executablePath,
                             TrayAvailability &tray, std::function<QString()> todaysErrand, QObject *parent)
    : QObject(parent), settings_(settings), autostart_(std::move(autostart)),
      executablePath_(std::move(executablePath)), tray_(tray), todaysErrand_(std::move(todaysErrand))
{
    connect(&tray_, &TrayAvailability::appeared, this, &TrayResidency::trayAppeared);
    if (isOn()) {
        // The program may have moved since the entry was written.
        autostart_.write(executablePath_);
        showIcon(true);
    } else if (settings_.staysInTray()) {
        // Chosen where the tray is not there yet.
        tray_.lookOut();
    }
}

TrayResidency::~TrayResidency()
{
    // The menu is made without a parent, and QSystemTrayIcon does not take ownership of its
    // context menu.
    delete menu_;
}

bool TrayResidency::trayAvailable() const
{
    return tray_.isAvailable();
}

bool TrayResidency::isOn() const
{
    return trayAvailable() && settings_.staysInTray();
}

bool TrayResidency::startsInTray()
{
    if (!settings_.staysInTray())
        return false;
    // The answer is true without a tray as well; the flag then makes closeHidesWindow() true and
    // changes menuText() until the tray comes or setOn() is called.
    if (!trayAvailable()) {
        waitingForTray_ = true;
        emit stateChanged();
    }
    return true;
}

std::optional<AutostartEntry::Refusal> TrayResidency::setOn(bool on)
{
    // Either choice ends the wait. The old value is kept so that stateChanged() goes out only if
    // there was a wait to end.
    const bool waited = std::exchange(waitingForTray_, false);
    std::optional<AutostartEntry::Refusal> refusal;
    if (on)
        refusal = trayAvailable() ? autostart_.write(executablePath_) : AutostartEntry::Refusal::Unwritable;
    else
        autostart_.remove();
    // A refusal stores the choice as off and leaves no icon, so the setting never says on after a
    // failed write.
    settings_.setStaysInTray(on && !refusal);
    showIcon(on && !refusal);
    if (waited)
        emit stateChanged();
    return refusal;
}

QString TrayResidency::menuText() const
{
    if (trayAvailable())
        return QStringLiteral("常駐してお知らせ");
    return waitingForTray_ ? QStringLiteral("常駐してお知らせ（トレイを待っています）")
                           : QStringLiteral("常駐してお知らせ（トレイがありません）");
}

void TrayResidency::trayAppeared()
{
    waitingForTray_ = false;
    // An icon already visible needs no second setup. The signal below goes out in either case,
    // because menuText() depends on the tray being there even when the feature is off.
    if (isOn() && !(icon_ && icon_->isVisible())) {
        autostart_.write(executablePath_);
        showIcon(true);
    }
    emit stateChanged();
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
            // Set before the signal, so that closeHidesWindow() is already false when a directly
            // connected slot closes the window.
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
    // refresh() does nothing without an icon, so it must come after the icon is made; before
    // show(), it gives the icon its tooltip from the start.
    refresh();
    icon_->show();
}
