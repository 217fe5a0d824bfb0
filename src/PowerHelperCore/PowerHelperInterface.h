#pragma once

#include <array>
#include <optional>
#include <string_view>

#include <QCborMap>

#include "Platform/XpcFrame.h"
#include "PowerHelperCore/HelperStatus.h"
#include "PowerHelperCore/KeepAwakeRequest.h"

#ifndef QV_POWER_HELPER_SOCKET
#define QV_POWER_HELPER_SOCKET "/run/quorvelle/power-helper.sock"
#endif

/// The power helper's protocol: its constants, its four calls and the record each one carries, and the strict
/// reading of their arguments. A message that breaks its operation's schema closes the connection.
namespace qv::powerhelper::PowerHelperInterface {

inline constexpr qint64 protocolVersion = 1;
/// The service's name.
inline constexpr std::string_view machServiceName = "app.quorvelle.powerhelper";
/// Where the daemon's socket lives (a build-time constant).
inline constexpr std::string_view socketPath = QV_POWER_HELPER_SOCKET;

enum class Call { hold, release, status, version };
/// What travels: the request as hold's argument, the status or version in a reply, or nothing.
enum class Record { none, request, status, version };

struct CallSpec {
    Call call;
    std::string_view selector;
    Record argument;
    Record reply;
};

/// The calls in protocol order.
const std::array<CallSpec, 4>& make();
std::optional<CallSpec> specFor(const QString& selector);
QString selector(Call call);

/// The caps of the link. The daemon keeps the output bound small: a client must not be able to stall it.
qv::platform::XpcLimits limits();

/// {"request": the request map}.
QCborMap holdArguments(const KeepAwakeRequest& request);
/// {"status": the status map}.
QCborMap statusArguments(const HelperStatus& status);
/// {"version": integer, "build": text}.
QCborMap versionArguments(qint64 version, const QString& build);

/// The request of hold's arguments; nothing when they break the schema ("request" missing or not a map, or
/// other keys).
std::optional<KeepAwakeRequest> readHoldArguments(const QCborMap& args);
/// Release, status and version take empty arguments.
bool areEmptyArguments(const QCborMap& args);
/// The status of a reply; nothing when "status" is missing, not a map, does not decode, or other keys are there.
std::optional<HelperStatus> readStatusArguments(const QCborMap& args);

struct VersionReply {
    qint64 version = 0;
    QString build;
};
std::optional<VersionReply> readVersionArguments(const QCborMap& args);

}  // namespace qv::powerhelper::PowerHelperInterface
