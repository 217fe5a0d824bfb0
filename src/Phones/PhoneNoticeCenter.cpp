#include "Phones/PhoneNoticeCenter.h"

#include "Phones/PhoneNotifying.h"
#include "PhonesCore/Sleeper.h"
#include "QuorvelleCore/Foundation/Overloaded.h"

namespace qv::phones {

using phonescore::PhoneKind;
using phonescore::PhoneNotice;

PhoneNoticeCenter::PhoneNoticeCenter(std::shared_ptr<PhoneNotifying> notifier,
                                     std::shared_ptr<phonescore::Sleeper> schedule, QObject* parent)
    : QObject(parent), m_notifier(std::move(notifier)), m_schedule(std::move(schedule))
{
}

PhoneNoticeCenter::~PhoneNoticeCenter() = default;

void PhoneNoticeCenter::handle(const phonescore::DeviceIdentity& identity, const ICCameraDriver::Event& event)
{
    const QString& serial = identity.serial;
    std::visit(overloaded{
                   [&](const ICCameraDriver::CatalogReady& ready) {
                       m_restricted.remove(serial);
                       if (ready.fileCount == 0 && identity.kind == PhoneKind::android) {
                           if (m_notices.shouldShow(PhoneNotice::chooseFileTransfer, serial)) {
                               m_posted.insert(serial);
                               m_notifier->post(PhoneNotice::chooseFileTransfer, serial, identity.name);
                           }
                           return;
                       }
                       withdrawIfPosted(serial);
                   },
                   [&](const ICCameraDriver::AccessRestriction& restriction) {
                       if (!restriction.restricted) {
                           m_restricted.remove(serial);
                           withdrawIfPosted(serial);
                           return;
                       }
                       if (identity.kind != PhoneKind::iPhone || m_restricted.contains(serial))
                           return;
                       const quint64 generation = ++m_nextGeneration;
                       m_restricted.insert(serial, generation);
                       m_schedule->sleep(trustDelay, this, [this, identity, generation](phonescore::WaitEnd end) {
                           // Called off only when the timer service goes away, at the end of the process.
                           if (end == phonescore::WaitEnd::elapsed)
                               checkTrust(identity, generation);
                       });
                   },
                   [&](const ICCameraDriver::Unreadable& unreadable) {
                       m_restricted.remove(serial);
                       const PhoneNotice notice = phonescore::noticeFor(unreadable.problem);
                       if (m_notices.shouldShow(notice, serial)) {
                           m_posted.insert(serial);
                           m_notifier->post(notice, serial, identity.name);
                       }
                   },
                   [](const ICCameraDriver::CatalogChanged&) {},
                   [](const ICCameraDriver::Removed&) {},
               },
               event);
}

void PhoneNoticeCenter::checkTrust(const phonescore::DeviceIdentity& identity, quint64 generation)
{
    const auto entry = m_restricted.constFind(identity.serial);
    if (entry == m_restricted.cend() || *entry != generation
        || !m_notices.shouldShow(PhoneNotice::trustIPhone, identity.serial))
        return;
    m_posted.insert(identity.serial);
    m_notifier->post(PhoneNotice::trustIPhone, identity.serial, identity.name);
}

void PhoneNoticeCenter::connectionEnded(const QString& serial)
{
    m_notices.connectionEnded(serial);
    m_restricted.remove(serial);
    withdrawIfPosted(serial);
}

void PhoneNoticeCenter::reset()
{
    const std::set<QString> posted = std::exchange(m_posted, {});
    for (const QString& serial : posted)
        m_notifier->withdraw(serial);
    m_restricted.clear();
    m_notices = phonescore::ConnectionNotices();
}

QStringList PhoneNoticeCenter::postedSerials() const
{
    return QStringList(m_posted.begin(), m_posted.end());
}

void PhoneNoticeCenter::withdrawIfPosted(const QString& serial)
{
    if (m_posted.erase(serial) > 0)
        m_notifier->withdraw(serial);
}

}  // namespace qv::phones

#include "moc_PhoneNoticeCenter.cpp"
