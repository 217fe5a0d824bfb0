#include "PhonesCore/NameRules.h"

#include <algorithm>

#include "QuorvelleCore/Foundation/CharacterBoundaries.h"
#include "QuorvelleCore/Foundation/TextFolding.h"

namespace qv::phonescore {

namespace {

bool isForbiddenUnit(char16_t unit)
{
    return std::find(NameRules::forbidden.begin(), NameRules::forbidden.end(), unit) != NameRules::forbidden.end();
}

// A forbidden character counts even when a combining mark joins it into a larger user-perceived character: the
// device and the mounted folder see the code points, and a slash among them would split the name into a path.
bool holdsForbiddenOrControl(QStringView name)
{
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name[i];
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || isForbiddenUnit(c.unicode()))
            return true;
        if (c.isHighSurrogate() && i + 1 < name.size() && name[i + 1].isLowSurrogate()) {
            ++i;
            continue;
        }
        // A lone surrogate is no character at all: it stands for a byte of a local name that is not UTF-8,
        // which no phone can store.
        if (c.isSurrogate())
            return true;
    }
    return false;
}

}  // namespace

bool NameRules::isAcceptable(const QString& name)
{
    if (name.isEmpty())
        return false;
    const QString nfc = name.normalized(QString::NormalizationForm_C);
    if (nfc == u"." || nfc == u"..")
        return false;
    // The last user-perceived character decides: "." followed by a combining mark does not end in a full stop.
    const CharacterBoundaries boundaries(nfc);
    const QStringView last = QStringView(nfc).sliced(boundaries.preceding(nfc.size()));
    if (last == u"." || last == u" ")
        return false;
    return !holdsForbiddenOrControl(name);
}

QString NameRules::collisionKey(const QString& name)
{
    const QString decomposed = name.normalized(QString::NormalizationForm_D);
    return TextFolding::caseFolded(decomposed).normalized(QString::NormalizationForm_D);
}

Expected<void, PhoneError> NameRules::validate(const QString& name, const QStringList& siblings)
{
    if (!isAcceptable(name))
        return Unexpected(PhoneError::invalidName);
    const QString key = collisionKey(name);
    for (const QString& sibling : siblings)
        if (collisionKey(sibling) == key)
            return Unexpected(PhoneError::nameCollision);
    return {};
}

}  // namespace qv::phonescore
