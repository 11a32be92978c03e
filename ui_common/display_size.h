#pragma once

#include <QFont>
#include <QRect>
#include <array>

class QWidget;
class UserSettings;

// How large the windows are shown: 100 % is the designed layout, pixel for pixel; 125 %, 150 % and 200 %
// grow every place, size and text in proportion, for older eyes and dense screens. The program's own
// pixels, not the toolkit's scale factor, so that screen readers and magnifiers are told where each
// control truly is.
class DisplaySize {
public:
    static constexpr std::array<int, 4> choices{100, 125, 150, 200};

    // A percentage not among the choices is 100 %.
    explicit DisplaySize(int percent = 100);

    // The size the user chose, remembered in the settings; 100 % until one is chosen.
    static DisplaySize chosenIn(const UserSettings &settings);
    void rememberIn(UserSettings &settings) const;

    int percent() const { return percent_; }
    qreal factor() const { return percent_ / 100.0; }
    bool isDesigned() const { return percent_ == 100; }

    // A designed length in pixels at this size.
    int px(int designed) const;
    // A designed place at this size; neighbours that touch at 100 % still touch.
    QRect rect(const QRect &designed) const;
    // A designed font at this size.
    QFont font(const QFont &designed) const;
    // Whether a window of the designed size `designed` fits in `room` at this size.
    bool fitsIn(const QSize &designed, const QSize &room) const;

    // Grows a window built at the designed size: the place and the fixed size of each of its controls
    // not placed by a layout, every font set on a control, and the window's own size. Windows it owns
    // (a dialog parented to it) are left to themselves. Does nothing at 100 %.
    void applyTo(QWidget *window) const;

    // Grows the text of every window that keeps the toolkit's own font (dialogs, message boxes, menus).
    // Does nothing at 100 %.
    void applyToApplicationFont() const;

private:
    int percent_;
};
