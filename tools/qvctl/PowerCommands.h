#pragma once

#include <optional>

#include <QJsonObject>

#include "PowerHelperCore/HelperPolicy.h"
#include "QuorvelleCore/Foundation/Expected.h"

// Shared by the power and energy commands: the status in its JSON form and one event of a policy script.
namespace qvctl {

QJsonObject statusJson(const qv::powerhelper::HelperStatus& status);
std::optional<qv::powerhelper::HelperStatus> statusFromJson(const QJsonValue& json);
std::optional<qv::BootTime> scriptTime(const QJsonValue& value);
/// Runs one event of a policy script; the error says what is malformed.
qv::Expected<std::optional<qv::powerhelper::HelperPolicy::Action>, QString>
runPolicyEvent(qv::powerhelper::HelperPolicy& policy, const QJsonValue& event);
/// The power verbs of later files; nothing when none knows the verb.
std::optional<int> powerMore(const QStringList& args);
/// The verbs that speak to the daemon or run its life; nothing when none knows the verb.
std::optional<int> powerDaemon(const QStringList& args);

}  // namespace qvctl
