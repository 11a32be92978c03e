/*
 * Builds a modal password prompt and hands its outcome to a callback. The constructor lays out the
 * question, a masked field and two buttons wired to accept and reject; askServerPassword opens the
 * dialog and returns at once. Closing it emits finished, whose handler reads password() and passes
 * the text or nullopt on.
 */
#include "sync/server_password_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

ServerPasswordDialog::ServerPasswordDialog(const QString &user, const QString &server, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("serverPasswordDialog"));
    setWindowTitle(QStringLiteral("カレンダーサーバーのパスワード"));
    auto *layout = new QVBoxLayout(this);

    // The two-argument arg() fills both places in one pass, so a user name containing "%1" stays
    // as typed. The server goes first, unlike in the constructor's parameters.
    auto *question = new QLabel(QStringLiteral("%1 の %2 のパスワードを入力してください。").arg(server, user), this);
    question->setObjectName(QStringLiteral("passwordQuestion"));
    question->setWordWrap(true);
    // Otherwise the label could take a name that looks like HTML for markup.
    question->setTextFormat(Qt::PlainText);
    layout->addWidget(question);

    auto *form = new QFormLayout;
    password_ = new QLineEdit(this);
    password_->setObjectName(QStringLiteral("passwordField"));
    password_->setEchoMode(QLineEdit::Password);
    password_->setAccessibleName(QStringLiteral("パスワード"));
    password_->setAccessibleDescription(question->text());
    form->addRow(QStringLiteral("パスワード(&P):"), password_);
    layout->addLayout(form);

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("okButton"));
    ok->setAccessibleName(QStringLiteral("OK"));
    ok->setDefault(true);
    QPushButton *cancel = buttons->addButton(QStringLiteral("キャンセル"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setAccessibleName(QStringLiteral("キャンセル"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

std::optional<QString> ServerPasswordDialog::password() const
{
    if (result() != QDialog::Accepted)
        return std::nullopt;
    // OK on an empty field gives an empty string, which differs from the nullopt of a cancel.
    return password_->text();
}

ServerPasswordDialog *askServerPassword(const QString &user, const QString &server, QWidget *parent,
                                        std::function<void(std::optional<QString>)> answered)
{
    auto *dialog = new ServerPasswordDialog(user, server, parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // finished comes after accept and reject alike, with result() already set, so password() can
    // tell them apart here.
    QObject::connect(dialog, &QDialog::finished, dialog,
                     [dialog, answered = std::move(answered)] { answered(dialog->password()); });
    dialog->open();
    return dialog;
}
