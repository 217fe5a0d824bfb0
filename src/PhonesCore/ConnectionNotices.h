#pragma once

#include <array>
#include <string_view>

#include <QHash>
#include <QSet>
#include <QString>

#include "QuorvelleCore/Foundation/EnumTable.h"

namespace qv::phonescore {

/// What a phone that will not let the computer at its files must be told. Raw values are the case names, exactly
/// (letter case counts). The last four tell why its USB device could not be opened at all.
enum class PhoneNotice {
    chooseFileTransfer,
    trustIPhone,
    allowUsbAccess,
    closeOtherProgram,
    leaveChargeOnly,
    unreadable,
};

/// "phones.notice." and the raw value: the key of the notice's body text.
QString messageKey(PhoneNotice notice);

/// Why a plugged phone's USB device could not be opened, as far as the user can act on it: no right to the device
/// node, its interface held by another program, no interface to read files through (the phone only charges), or a
/// device that does not answer as one. Raw values are the case names.
enum class PhoneAccessProblem { permission, busy, chargeOnly, unreadable };

/// The notice that tells the user of a problem.
PhoneNotice noticeFor(PhoneAccessProblem problem);
/// "phones.unreadable." and the raw value: the key of the problem's short text.
QString messageKey(PhoneAccessProblem problem);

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
    static constexpr std::array<EnumEntry<T, std::string_view>, 6> entries{{
        {T::chooseFileTransfer, "chooseFileTransfer"},
        {T::trustIPhone, "trustIPhone"},
        {T::allowUsbAccess, "allowUsbAccess"},
        {T::closeOtherProgram, "closeOtherProgram"},
        {T::leaveChargeOnly, "leaveChargeOnly"},
        {T::unreadable, "unreadable"},
    }};
};

template <>
struct qv::EnumTraits<qv::phonescore::PhoneAccessProblem> {
    using T = qv::phonescore::PhoneAccessProblem;
    static constexpr std::array<EnumEntry<T, std::string_view>, 4> entries{{
        {T::permission, "permission"},
        {T::busy, "busy"},
        {T::chargeOnly, "chargeOnly"},
        {T::unreadable, "unreadable"},
    }};
};
