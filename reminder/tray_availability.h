#pragma once

#include <QObject>

// Whether the desktop has a tray for the program's icon, and when one comes that was not there: at
// login the program may start before the desktop's panel does.
class TrayAvailability : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual bool isAvailable() const = 0;
    // Looks out for a tray from now on, while there is none: appeared() when one comes.
    virtual void lookOut() = 0;

signals:
    void appeared();
};
