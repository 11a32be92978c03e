#pragma once

#include <QList>
#include <QSslError>
#include <QString>

// The certificate's problems in Japanese, joined with 「、」: QSslError::errorString() is English. The
// common problems have words of their own; the rare ones keep Qt's English in brackets rather than
// be hidden. Empty `errors` give a general phrase.
QString tlsProblemWords(const QList<QSslError> &errors);
