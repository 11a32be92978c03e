// libFuzzer target for the errand file: any bytes as the file, then a save of any value into any day.
// The save must not crash, the value must read back exactly (line breaks as CR LF), and every other
// value of the file must read as before, and looking up all sections in one walk must find what
// looking up each on its own finds.
// The sections and keys are listed by the tests' own plain reading of the file (ini_listing.h).
//
// Input: byte 0 chooses the day and the spelling of the key, byte 1 is the value's length, then the
// value (UTF-8), then the file.

#include "errand_file/internal/ini_document.h"
#include "errand_file/internal/stored_value.h"
#include "errand_file/save_refusal.h"
#include "ini_listing.h"

#include <QString>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void require(bool holds, const char *what)
{
    if (!holds) {
        std::fprintf(stderr, "errand file fuzz: %s\n", what);
        std::abort();
    }
}

// What a read gives back for a saved text: every line break as CR LF.
QString readBackOf(const QString &text)
{
    QString result;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\r' || c == u'\n' || c == QChar(0x2028)) {
            result += QStringLiteral("\r\n");
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
        } else {
            result += c;
        }
    }
    return result;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 2)
        return 0;
    const std::uint8_t choice = data[0];
    const std::size_t valueLength = std::min<std::size_t>(data[1], size - 2);
    const QString value = QString::fromUtf8(reinterpret_cast<const char *>(data + 2), qsizetype(valueLength));
    const QByteArray file(reinterpret_cast<const char *>(data + 2 + valueLength), qsizetype(size - 2 - valueLength));

    const IniDocument before(file);
    const IniListing listing(file);
    const QStringList sections = listing.sectionNames();
    QString section;
    if (!sections.isEmpty() && (choice & 1))
        section = sections.at((choice >> 1) % sections.size());
    else
        section = QStringLiteral("2026%1").arg(choice % 100, 4, 10, QChar(u'0'));
    const QString key = (choice & 0x80) ? QStringLiteral("yOUZI") : QStringLiteral("Youzi");

    std::optional<IniDocument> afterSave;
    try {
        afterSave.emplace(appliedSplice(before.withValue(section, key, StoredValue::fromErrand(value))));
    } catch (const SaveRefusal &refusal) {
        // Only a file that would lose bytes in a rewrite may refuse a value.
        require(refusal.reason() == SaveRefusal::Reason::NotFaithfullyConvertible, "an unexpected refusal");
        return 0;
    }
    const IniDocument &after = *afterSave;

    const std::optional<QString> saved = after.value(section, key);
    require(saved.has_value(), "the saved value is missing");
    require(StoredValue::toErrand(*saved) == readBackOf(value), "the saved value reads back differently");

    const QList<std::optional<QString>> allAtOnce = before.values(sections, key);
    for (qsizetype i = 0; i < sections.size(); ++i)
        require(allAtOnce.at(i) == before.value(sections.at(i), key), "one walk for all finds other values");

    for (const QString &name : sections) {
        for (const QString &otherKey : listing.keyNames(name)) {
            require(before.value(name, otherKey).has_value(), "a listed key cannot be read");
            if (IniListing::sameName(name, section) && IniListing::sameName(otherKey, key))
                continue;
            require(before.value(name, otherKey) == after.value(name, otherKey), "another value changed");
        }
    }
    return 0;
}
