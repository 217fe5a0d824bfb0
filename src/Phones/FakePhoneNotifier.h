#pragma once

#include <variant>

#include <QJsonObject>
#include <QList>

#include "Phones/PhoneNotifying.h"

namespace qv::phones {

/// The in-memory notifier, never built by production code: it records every call in order and answers the
/// permission it was told to grant once asked. Permission answers come at once, on the calling thread.
class FakePhoneNotifier final : public PhoneNotifying {
public:
    struct Post {
        phonescore::PhoneNotice notice = phonescore::PhoneNotice::chooseFileTransfer;
        QString serial;
        QString name;
        bool operator==(const Post&) const = default;
    };
    struct Withdraw {
        QString serial;
        bool operator==(const Withdraw&) const = default;
    };
    struct UploadsPreserved {
        QString name;
        QString folder;
        bool inDownloads = false;
        bool operator==(const UploadsPreserved&) const = default;
    };
    using Call = std::variant<Post, Withdraw, UploadsPreserved>;

    explicit FakePhoneNotifier(NotificationPermission answer = NotificationPermission::notDetermined);
    ~FakePhoneNotifier() override;

    /// Counts the request; the first one turns `current` into `answer` while it is still `notDetermined`.
    void requestPermission(PermissionAnswer answer) override;
    void permission(PermissionAnswer answer) override;
    void post(phonescore::PhoneNotice notice, const QString& serial, const QString& deviceName) override;
    void withdraw(const QString& serial) override;
    void postUploadsPreserved(const QString& deviceName, const QString& folder, bool inDownloads) override;

    const QList<Call>& calls() const { return m_calls; }
    int permissionRequests() const { return m_permissionRequests; }
    NotificationPermission answer() const { return m_answer; }
    void setAnswer(NotificationPermission answer) { m_answer = answer; }
    NotificationPermission current() const { return m_current; }

    /// {"post": {"notice", "serial", "name"}}, {"withdraw": {"serial"}} or
    /// {"uploadsPreserved": {"name", "folder", "inDownloads"}}.
    static QJsonObject toJson(const Call& call);

private:
    QList<Call> m_calls;
    int m_permissionRequests = 0;
    NotificationPermission m_answer = NotificationPermission::notDetermined;
    NotificationPermission m_current = NotificationPermission::notDetermined;
};

}  // namespace qv::phones
