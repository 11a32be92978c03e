#include "app/program_icon.h"

QIcon programIcon()
{
    // One size: window managers scale it, and every further size would be decoded at start-up.
    static const QIcon icon(QStringLiteral(":/icons/hibinowa-48.png"));
    return icon;
}
