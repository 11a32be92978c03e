#include "ui_common/window_to_front.h"

#include <QWidget>

namespace {

const char *const activationTokenVariable = "XDG_ACTIVATION_TOKEN";

// The token in the environment for as long as it lives.
class ActivationTokenInEnvironment {
public:
    explicit ActivationTokenInEnvironment(const QString &token) : set_(!token.isEmpty())
    {
        if (set_)
            qputenv(activationTokenVariable, token.toUtf8());
    }
    ~ActivationTokenInEnvironment()
    {
        if (set_)
            qunsetenv(activationTokenVariable);
    }
    ActivationTokenInEnvironment(const ActivationTokenInEnvironment &) = delete;
    ActivationTokenInEnvironment &operator=(const ActivationTokenInEnvironment &) = delete;

private:
    bool set_;
};

} // namespace

void bringWindowToFront(QWidget &window, const QString &activationToken)
{
    // A hidden window is activated as it is shown on Wayland: the token is there from the start.
    const ActivationTokenInEnvironment token(activationToken);
    window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
    window.show();
    window.raise();
    window.activateWindow();
}
