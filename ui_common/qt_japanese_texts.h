#pragma once

class QCoreApplication;

// Qt's own texts in Japanese, as the rest of the program speaks, whatever the machine's locale (LANG=C
// included): the print and file dialogs, the context menu of an edit field, the standard buttons Qt
// draws. They come from Qt's Japanese translation (Debian: qt6-translations-l10n), which is installed
// into `application` and owned by it. The program's own captions, such as a question's はい and いいえ,
// stay as they are set.
//
// Returns false when the translation is not found in Qt's translations folder; Qt's texts stay in
// English then, and nothing else changes.
bool installQtJapaneseTexts(QCoreApplication &application);
