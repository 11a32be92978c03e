/*
 * Turns a handler's exceptions into an error box and a false result.
 */
#include "app/handler_guard.h"

#include "app/app_error.h"
#include "app/message_box.h"

QString errorDisplayText(const QString &message)
{
    // "failed" becomes "failed.", while "failed." and "failed!" stay unchanged, since "!" sorts
    // before ".".
    if (!message.isEmpty() && message.back() > QLatin1Char('.'))
        return message + QLatin1Char('.');
    return message;
}

bool runGuarded(MessageBoxes &boxes, const std::function<void()> &handler)
{
    try {
        handler();
        return true;
    } catch (const AppError &error) {
        boxes.showMessageBox(MessageBoxKind::Error, errorDisplayText(error.message()));
    } catch (...) {
        boxes.showMessageBox(MessageBoxKind::Error, QString());
    }
    return false;
}
