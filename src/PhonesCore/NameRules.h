#pragma once

#include <array>

#include <QString>
#include <QStringList>

#include "PhonesCore/PhoneError.h"
#include "QuorvelleCore/Foundation/Expected.h"

namespace qv::phonescore {

/// Whether a name may be given to an item on a phone, checked before anything is sent to the device. Pure
/// functions, any thread; they neither log nor touch a device or the disk. The rules set no length limit: the
/// wire's limit is enforced where the name is written.
class NameRules final {
public:
    NameRules() = delete;

    /// The characters no name may hold: \ / : * ? " < > |
    static constexpr std::array<char16_t, 9> forbidden{u'\\', u'/', u':', u'*', u'?', u'"', u'<', u'>', u'|'};

    /// Nothing when `name` is acceptable and equal to none of `siblings`; `invalidName` when it breaks a rule
    /// (the siblings are not looked at then), `nameCollision` when it equals a sibling ignoring letter case and
    /// the Unicode normalization form. Accents still tell names apart. For a rename the caller leaves the item
    /// itself out of the siblings.
    static Expected<void, PhoneError> validate(const QString& name, const QStringList& siblings);

    /// The rules alone: not empty, not "." or "..", no full stop or space as its last character, none of the
    /// forbidden characters, no control character (below U+0020, or U+007F) and no lone surrogate.
    static bool isAcceptable(const QString& name);

    /// The form in which two names collide when equal: full case folding without a locale over the canonical
    /// decomposition, marks kept.
    static QString collisionKey(const QString& name);
};

}  // namespace qv::phonescore
