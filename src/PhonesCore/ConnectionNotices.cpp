#include "PhonesCore/ConnectionNotices.h"

namespace qv::phonescore {

QString messageKey(PhoneNotice notice)
{
    return QStringLiteral("phones.notice.") + rawString(notice);
}

PhoneNotice noticeFor(PhoneAccessProblem problem)
{
    switch (problem) {
    case PhoneAccessProblem::permission:
        return PhoneNotice::allowUsbAccess;
    case PhoneAccessProblem::busy:
        return PhoneNotice::closeOtherProgram;
    case PhoneAccessProblem::chargeOnly:
        return PhoneNotice::leaveChargeOnly;
    case PhoneAccessProblem::unreadable:
        break;
    }
    return PhoneNotice::unreadable;
}

QString messageKey(PhoneAccessProblem problem)
{
    return QStringLiteral("phones.unreadable.") + rawString(problem);
}

bool ConnectionNotices::shouldShow(PhoneNotice notice, const QString& serial)
{
    QSet<PhoneNotice>& shown = m_shown[serial];
    if (shown.contains(notice))
        return false;
    shown.insert(notice);
    return true;
}

void ConnectionNotices::connectionEnded(const QString& serial)
{
    m_shown.remove(serial);
}

}  // namespace qv::phonescore
