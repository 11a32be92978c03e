// libFuzzer target for the errand file: any bytes as the file, then a save of any value into any day.
// The save must not crash, the value must read back exactly (line breaks as CR LF), and every other
// value of the file must read as before. The fast UTF-8 check must agree with the portable one, and the
// file read in parts must give the same document as read whole.
//
// Input: byte 0 chooses the day and the spelling of the key, byte 1 is the value's length, then the
// value (UTF-8), then the file.

#include "errand_file/ini_document.h"
#include "errand_file/stored_value.h"
#include "errand_file/utf8_classifier.h"

#include <QString>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

void require(bool holds, const char *what)
{
    if (!holds) {
        std::fprintf(stderr, "errand file fuzz: %s\n", what);
        std::abort();
    }
}

bool sameName(const QString &a, const QString &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const char16_t x = a[i].unicode();
        const char16_t y = b[i].unicode();
        const auto fold = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
        if (fold(x) != fold(y))
            return false;
    }
    return true;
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

void checkUtf8Classifier(const QByteArray &bytes)
{
    require(Utf8Classifier::classify(bytes) == Utf8Classifier::classifyPortable(bytes),
            "the fast UTF-8 check disagrees with the portable one");
    std::vector<qsizetype> brackets;
    Utf8Classifier::classify(bytes, '[', &brackets);
    std::vector<qsizetype> expected;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '[')
            expected.push_back(i);
    }
    require(brackets == expected, "the '[' positions of the UTF-8 check are wrong");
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

    checkUtf8Classifier(file);

    const IniDocument before(file);

    // Read in parts, as a file is read, the document must be the same.
    IniDocument::Loader loader;
    const qsizetype partSize = 1 + (choice * 37) % 97;
    for (qsizetype partEnd = partSize; partEnd < file.size(); partEnd += partSize)
        loader.arrived(QByteArrayView(file).first(partEnd), file.size());
    const IniDocument inParts = loader.finish(file);
    require(inParts.sectionNames() == before.sectionNames(), "read in parts, the sections differ");
    for (const QString &name : before.sectionNames()) {
        for (const QString &otherKey : before.keyNames(name))
            require(inParts.value(name, otherKey) == before.value(name, otherKey), "read in parts, a value differs");
    }
    const QStringList sections = before.sectionNames();
    QString section;
    if (!sections.isEmpty() && (choice & 1))
        section = sections.at((choice >> 1) % sections.size());
    else
        section = QStringLiteral("2026%1").arg(choice % 100, 4, 10, QChar(u'0'));
    const QString key = (choice & 0x80) ? QStringLiteral("yOUZI") : QStringLiteral("Youzi");

    const IniDocument after(before.withValue(section, key, StoredValue::fromErrand(value)).applied());

    const std::optional<QString> saved = after.value(section, key);
    require(saved.has_value(), "the saved value is missing");
    require(StoredValue::toErrand(*saved) == readBackOf(value), "the saved value reads back differently");

    for (const QString &name : sections) {
        for (const QString &otherKey : before.keyNames(name)) {
            if (sameName(name, section) && sameName(otherKey, key))
                continue;
            require(before.value(name, otherKey) == after.value(name, otherKey), "another value changed");
        }
    }
    return 0;
}
