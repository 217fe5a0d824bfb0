#pragma once

#include <optional>

#include <QJsonObject>

#include "PowerHelperCore/HelperPolicy.h"
#include "QuorvelleCore/Foundation/Expected.h"
#include "Verbs.h"

// Shared by the power and energy commands: the status in its JSON form and one event of a policy script.
namespace qvctl {

QJsonObject statusJson(const qv::powerhelper::HelperStatus& status);
std::optional<qv::powerhelper::HelperStatus> statusFromJson(const QJsonValue& json);
std::optional<qv::BootTime> scriptTime(const QJsonValue& value);
/// Runs one event of a policy script; the error says what is malformed.
qv::Expected<std::optional<qv::powerhelper::HelperPolicy::Action>, QString>
runPolicyEvent(qv::powerhelper::HelperPolicy& policy, const QJsonValue& event);
/// engine, blocker, reading and thermal (PowerEngineCommands.cpp).
VerbTable powerEngineVerbs();
/// The verbs that speak to the daemon or run its life (PowerDaemonCommands.cpp).
VerbTable powerDaemonVerbs();

}  // namespace qvctl
