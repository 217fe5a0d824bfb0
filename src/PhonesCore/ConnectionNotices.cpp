#include "PhonesCore/ConnectionNotices.h"

namespace qv::phonescore {

QString messageKey(PhoneNotice notice)
{
    return QStringLiteral("phones.notice.") + rawString(notice);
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
