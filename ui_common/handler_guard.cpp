#include "ui_common/handler_guard.h"

#include "foundation/app_error.h"
#include "ui_common/message_box.h"

QString errorDisplayText(const QString &message)
{
    // A message that ends its sentence with 「。」 already is not given a second end.
    if (!message.isEmpty() && message.back() > QLatin1Char('.') && message.back() != u'。')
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
