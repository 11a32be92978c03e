#include "errand_file/errand_store.h"

#include "errand_file/errand_file.h"

namespace {

QString errandKey()
{
    return QStringLiteral("Youzi");
}

} // namespace

QString ErrandStore::errandOf(const QString &section) const
{
    return ErrandFile(path_).read(section, errandKey());
}

QStringList ErrandStore::errandsOf(const QStringList &sections) const
{
    return ErrandFile(path_).read(sections, errandKey());
}

void ErrandStore::save(const QString &section, const QString &errand)
{
    ErrandFile(path_).write(section, errandKey(), errand);
}
