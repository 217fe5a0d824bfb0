#pragma once

#include <array>
#include <string_view>

#include <QHash>
#include <QSet>
#include <QString>

#include "QuorvelleCore/Foundation/EnumTable.h"

namespace qv::phonescore {

/// What a phone that will not let the computer at its files must be told. Raw values are the case names, exactly
/// (letter case counts).
enum class PhoneNotice { chooseFileTransfer, trustIPhone };

/// "phones.notice." and the raw value: the key of the notice's body text.
QString messageKey(PhoneNotice notice);

inline size_t qHash(PhoneNotice notice, size_t seed = 0) noexcept
{
    return ::qHash(int(notice), seed);
}

/// Each notice shown at most once per phone connection, however often the device repeats its condition. A plain
/// value; its owner uses it on the main thread.
class ConnectionNotices final {
public:
    /// True the first time for this phone and notice in this connection, and marks it shown.
    bool shouldShow(PhoneNotice notice, const QString& serial);
    /// Forgets what was shown to this phone: the next connection shows each notice once again.
    void connectionEnded(const QString& serial);

private:
    QHash<QString, QSet<PhoneNotice>> m_shown;
};

}  // namespace qv::phonescore

template <>
struct qv::EnumTraits<qv::phonescore::PhoneNotice> {
    using T = qv::phonescore::PhoneNotice;
    static constexpr std::array<EnumEntry<T, std::string_view>, 2> entries{{
        {T::chooseFileTransfer, "chooseFileTransfer"},
        {T::trustIPhone, "trustIPhone"},
    }};
};
