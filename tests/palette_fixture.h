#pragma once

// The application's palette for one test: the desktop's light one, or a dark theme's.

#include <QApplication>
#include <QPalette>

// As a dark desktop theme sets it: light text on dark faces.
inline QPalette darkPalette()
{
    QPalette palette;
    const QColor face(0x35, 0x35, 0x35);
    for (QPalette::ColorRole role : {QPalette::Window, QPalette::Button, QPalette::Base, QPalette::AlternateBase})
        palette.setColor(role, face);
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
        palette.setColor(role, Qt::white);
    palette.setColor(QPalette::Light, face.lighter(150));
    palette.setColor(QPalette::Dark, face.darker(150));
    return palette;
}

// Sets the dark palette, when asked, for as long as it lives; then the palette as it was.
class ScopedTheme {
public:
    explicit ScopedTheme(bool dark) : original_(QApplication::palette())
    {
        if (dark)
            QApplication::setPalette(darkPalette());
    }
    ~ScopedTheme() { QApplication::setPalette(original_); }
    ScopedTheme(const ScopedTheme &) = delete;
    ScopedTheme &operator=(const ScopedTheme &) = delete;

private:
    QPalette original_;
};
