#pragma once

#include <QString>
#include <functional>

// The default error display's text: the message, with "." appended when it is not empty and its
// last character sorts after "." (every Japanese message does).
QString errorDisplayText(const QString &message);

// Runs one event handler to its end. An AppError it throws is shown by the default error display
// (error icon, application title, the message); any other exception as an error with an empty text.
// Nothing escapes into Qt's event loop. Returns false when the handler ended with an error.
bool runGuarded(const std::function<void()> &handler);
