#pragma once

#include <QDialog>
#include <QString>
#include <functional>
#include <optional>

class QLineEdit;

// 「カレンダーサーバーのパスワード」: asks for the password of a user on a server, when the keyring has
// none (no keyring, or it was forgotten). It only asks; whoever opened it keeps the password.
class ServerPasswordDialog : public QDialog {
    Q_OBJECT
public:
    ServerPasswordDialog(const QString &user, const QString &server, QWidget *parent = nullptr);

    // The password typed, once OK was pressed; nullopt after キャンセル (Esc, closing the window) and
    // while the dialog is still open.
    std::optional<QString> password() const;

private:
    QLineEdit *password_;
};

// Opens the dialog window-modal (open(), never exec(), so that no nested event loop runs) and calls
// `answered` once with its password() when it closes. The dialog deletes itself after that; it is
// returned for whoever wants to close it sooner (the program quitting).
ServerPasswordDialog *askServerPassword(const QString &user, const QString &server, QWidget *parent,
                                        std::function<void(std::optional<QString>)> answered);
