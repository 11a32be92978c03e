#pragma once

#include <QString>

// How an errand's text is kept on its one line in the file so that it reads back exactly.
class StoredValue {
public:
    // Every line break (CR LF, LF or CR) becomes U+2028 LINE SEPARATOR, so no text can end the line or
    // start a section. A text that the reader's trimming or quote stripping would change (blanks at an
    // end, or the same quote at both ends) is wrapped in one more pair of '"'.
    static QString fromErrand(QStringView errand);

    // The errand of a value as the reader returns it: U+2028 becomes CR LF.
    static QString toErrand(QString value);
};
