#pragma once

#include "ui_common/handler_guard.h"

#include <QFont>
#include <QPushButton>
#include <QRect>
#include <QString>

// What both windows need to lay out their controls as designed.

// The designed face, Tahoma, at a pixel height; where Tahoma is missing, a Japanese face takes over
// so that no caption shows empty boxes.
QFont designFont(int pixelSize, bool bold = false);

// A slot that runs `handler` of `form` inside the handler guard, whose error display is a box of
// `boxes`: how every event reaches a handler.
template <typename Form> auto guarded(MessageBoxes &boxes, Form *form, void (Form::*handler)())
{
    return [&boxes, form, handler] { runGuarded(boxes, [form, handler] { (form->*handler)(); }); };
}

// A slot that runs `handler` inside the handler guard.
inline auto guarded(MessageBoxes &boxes, std::function<void()> handler)
{
    return [&boxes, handler = std::move(handler)] { runGuarded(boxes, handler); };
}

// A push button at its designed place whose click runs `handler` of `form` inside the handler
// guard. Buttons are not "auto default": Enter in a field must not press one. A screen reader speaks
// the caption as it stands, also after a handler changes it.
template <typename Form>
QPushButton *addHandledButton(MessageBoxes &boxes, Form *form, QWidget *parent, const char *name, QRect geometry,
                              const QString &caption, void (Form::*handler)())
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoDefault(false);
    button->setGeometry(geometry);
    QObject::connect(button, &QPushButton::clicked, form, guarded(boxes, form, handler));
    return button;
}
