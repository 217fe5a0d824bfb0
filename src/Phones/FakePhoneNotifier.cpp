#include "Phones/FakePhoneNotifier.h"

#include "QuorvelleCore/Foundation/JsonOrder.h"
#include "QuorvelleCore/Foundation/Overloaded.h"

namespace qv::phones {

PhoneNotifying::~PhoneNotifying() = default;

FakePhoneNotifier::FakePhoneNotifier(NotificationPermission answer) : m_answer(answer) {}

FakePhoneNotifier::~FakePhoneNotifier() = default;

void FakePhoneNotifier::requestPermission(PermissionAnswer answer)
{
    ++m_permissionRequests;
    if (m_current == NotificationPermission::notDetermined)
        m_current = m_answer;
    if (answer)
        answer(m_current);
}

void FakePhoneNotifier::permission(PermissionAnswer answer)
{
    if (answer)
        answer(m_current);
}

void FakePhoneNotifier::post(phonescore::PhoneNotice notice, const QString& serial, const QString& deviceName)
{
    m_calls.append(Post{notice, serial, deviceName});
}

void FakePhoneNotifier::withdraw(const QString& serial)
{
    m_calls.append(Withdraw{serial});
}

void FakePhoneNotifier::postUploadsPreserved(const QString& deviceName, const QString& folder, bool inDownloads)
{
    m_calls.append(UploadsPreserved{deviceName, folder, inDownloads});
}

QJsonObject FakePhoneNotifier::toJson(const Call& call)
{
    return std::visit(
        overloaded{
            [](const Post& p) {
                return json::orderedObject(
                    {{QStringLiteral("post"), json::orderedObject({{QStringLiteral("notice"), rawString(p.notice)},
                                                                   {QStringLiteral("serial"), p.serial},
                                                                   {QStringLiteral("name"), p.name}})}});
            },
            [](const Withdraw& w) {
                return json::orderedObject(
                    {{QStringLiteral("withdraw"), json::orderedObject({{QStringLiteral("serial"), w.serial}})}});
            },
            [](const UploadsPreserved& u) {
                return json::orderedObject({{QStringLiteral("uploadsPreserved"),
                                             json::orderedObject({{QStringLiteral("name"), u.name},
                                                                  {QStringLiteral("folder"), u.folder},
                                                                  {QStringLiteral("inDownloads"), u.inDownloads}})}});
            },
        },
        call);
}

}  // namespace qv::phones
