#pragma once

#include <QIcon>

// The program's icon, as the windows show it in the title bar, the task switcher and the taskbar.
QIcon programIcon();
