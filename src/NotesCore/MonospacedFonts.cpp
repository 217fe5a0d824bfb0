#include "NotesCore/MonospacedFonts.h"

#include <algorithm>

#include <QSet>

namespace qv::notes::MonospacedFonts {

namespace {

// Code point order; differs from plain UTF-16 order only between surrogates and U+E000...U+FFFF.
bool codePointLess(const QString& a, const QString& b)
{
    const QList<uint> x = a.toUcs4();
    const QList<uint> y = b.toUcs4();
    return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end());
}

}  // namespace

QStringList listing(const QStringList& fixedPitch, const QStringList& allFamilies, const QString& current)
{
    QSet<QString> names(fixedPitch.begin(), fixedPitch.end());
    if (names.isEmpty())
        names = QSet<QString>(allFamilies.begin(), allFamilies.end());
    names.insert(current);
    QStringList sorted(names.begin(), names.end());
    std::sort(sorted.begin(), sorted.end(), codePointLess);
    return sorted;
}

}  // namespace qv::notes::MonospacedFonts
