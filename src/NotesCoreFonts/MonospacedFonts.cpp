#include "NotesCoreFonts/MonospacedFonts.h"

#include <QFontDatabase>

namespace qv::notes::MonospacedFonts {

QStringList installed(const QString& current)
{
    const QStringList families = QFontDatabase::families();
    QStringList fixedPitch;
    for (const QString& family : families) {
        if (QFontDatabase::isFixedPitch(family))
            fixedPitch.append(family);
    }
    return listing(fixedPitch, families, current);
}

}  // namespace qv::notes::MonospacedFonts
