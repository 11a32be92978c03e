#pragma once

#include <QString>
#include <exception>

// The program's one exception class. Handlers throw it with the message the user is to see; the
// handler guard (handler_guard.h) catches it and shows the default error display.
class AppError : public std::exception {
public:
    explicit AppError(QString message) : message_(std::move(message)), utf8_(message_.toUtf8()) {}

    const QString &message() const noexcept { return message_; }
    const char *what() const noexcept override { return utf8_.constData(); }

private:
    QString message_;
    QByteArray utf8_;
};
