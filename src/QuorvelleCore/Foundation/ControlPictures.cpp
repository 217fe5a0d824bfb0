#include "QuorvelleCore/Foundation/ControlPictures.h"

namespace qv::ControlPictures {

QString onOneLine(const QString& text)
{
    QString out = text;
    for (QChar& c : out) {
        const char16_t code = c.unicode();
        if (code < 0x20)
            c = QChar(char16_t(0x2400 + code));
        else if (code == 0x7F)
            c = QChar(char16_t(0x2421));
        else if (code == 0x85 || code == 0x2028 || code == 0x2029)
            c = QChar(char16_t(0x2424));
    }
    return out;
}

}  // namespace qv::ControlPictures
