#pragma once

#include <chrono>
#include <memory>
#include <set>

#include <QHash>
#include <QObject>
#include <QString>

#include "Phones/ICCameraDriver.h"
#include "PhonesCore/ConnectionNotices.h"
#include "PhonesCore/DeviceIdentity.h"

namespace qv::phonescore {
class Sleeper;
}

namespace qv::phones {

class PhoneNotifying;

/// Decides from a phone's driver events when its connection notices show and go: an Android phone whose catalogue
/// is ready without a file is told to switch to file transfer; an iPhone that restricts access for `trustDelay` is
/// told to trust the computer; a phone whose device could not be opened is told why. Each notice shows at most once
/// per connection; a shown notice goes when the phone reports files, lifts its restriction or its connection ends. Main thread only; the trust check
/// runs on this object's thread through the timer service and does nothing once the center is gone or a later
/// event overtook it.
class PhoneNoticeCenter final : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::seconds trustDelay{2};

    PhoneNoticeCenter(std::shared_ptr<PhoneNotifying> notifier, std::shared_ptr<phonescore::Sleeper> schedule,
                      QObject* parent = nullptr);
    ~PhoneNoticeCenter() override;

    void handle(const phonescore::DeviceIdentity& identity, const ICCameraDriver::Event& event);
    /// The phone's connection is over: its notice goes, and the next connection may show both notices again.
    void connectionEnded(const QString& serial);
    /// Withdraws every shown notice and forgets everything; checks scheduled before find nothing to do.
    void reset();

    /// Phones whose connection notice is shown now, in serial order.
    QStringList postedSerials() const;
    /// Phones with a trust check on its way.
    qsizetype pendingChecks() const { return m_restricted.size(); }

private:
    void withdrawIfPosted(const QString& serial);
    void checkTrust(const phonescore::DeviceIdentity& identity, quint64 generation);

    std::shared_ptr<PhoneNotifying> m_notifier;
    std::shared_ptr<phonescore::Sleeper> m_schedule;
    phonescore::ConnectionNotices m_notices;
    QHash<QString, quint64> m_restricted;
    quint64 m_nextGeneration = 0;
    std::set<QString> m_posted;
};

}  // namespace qv::phones
