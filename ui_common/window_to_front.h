#pragma once

#include <QString>

class QWidget;

// Brings a top-level window up for the user: shown, no longer minimised (a maximised window stays
// maximised), raised above the others and made the active window.
//
// Desktops that keep windows from stealing the focus let a window take it on a user's request only
// with the request's activation token, such as the one a notification service gives for a click on
// a notification. `activationToken` (empty for none) is in the environment as XDG_ACTIVATION_TOKEN
// while the window is brought up, which is where Qt's Wayland support takes it from; the variable is
// gone afterwards, as a token serves one activation and is no business of the programs started later.
// On X11, Qt takes a startup id only as the program starts, so there the window manager is asked to
// activate the window as for any other request.
void bringWindowToFront(QWidget &window, const QString &activationToken = QString());
