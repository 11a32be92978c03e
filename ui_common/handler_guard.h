#pragma once

#include <QString>
#include <functional>

class MessageBoxes;

// The default error display's text: the message, with "." appended when it is not empty and its
// last character sorts after "." (every Japanese message does) and is not 「。」.
QString errorDisplayText(const QString &message);

// Runs one event handler to its end. An AppError it throws is shown by the default error display
// (a box of `boxes` with the error icon, the application title and the message); any other exception
// as an error with an empty text. Nothing escapes into Qt's event loop. Returns false when the handler
// ended with an error.
bool runGuarded(MessageBoxes &boxes, const std::function<void()> &handler);
