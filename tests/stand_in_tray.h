#pragma once

#include "reminder/tray_availability.h"

// The desktop's tray as a test has it: there from the start or not, and coming when the test says.
class StandInTray : public TrayAvailability {
    Q_OBJECT
public:
    explicit StandInTray(bool available) : available_(available) {}

    bool isAvailable() const override { return available_; }
    void lookOut() override { lookingOut = true; }

    // The desktop's panel has started.
    void appear()
    {
        available_ = true;
        emit appeared();
    }

    // Whether the program asked to be told when a tray comes.
    bool lookingOut = false;

private:
    bool available_;
};
