#include "app/handler_guard.h"

#include "app/app_error.h"
#include "app/message_box.h"

QString errorDisplayText(const QString &message)
{
    if (!message.isEmpty() && message.back() > QLatin1Char('.'))
        return message + QLatin1Char('.');
    return message;
}

bool runGuarded(const std::function<void()> &handler)
{
    try {
        handler();
        return true;
    } catch (const AppError &error) {
        showMessageBox(MessageBoxKind::Error, errorDisplayText(error.message()));
    } catch (...) {
        showMessageBox(MessageBoxKind::Error, QString());
    }
    return false;
}
