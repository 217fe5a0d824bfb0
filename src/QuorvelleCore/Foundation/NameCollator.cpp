#include "QuorvelleCore/Foundation/NameCollator.h"

#include <QCollator>
#include <QLocale>

namespace qv {

QCollator& nameCollator()
{
    thread_local QCollator c = [] {
        const QLocale current;
        QCollator made(current.language() == QLocale::C ? QLocale(QLocale::English) : current);
        made.setNumericMode(true);
        made.setCaseSensitivity(Qt::CaseInsensitive);
        return made;
    }();
    return c;
}

}  // namespace qv
