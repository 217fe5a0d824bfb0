#pragma once

#include <QStringList>

#include "Platform/Expected.h"

namespace qv::handsetprovider {

/// The one error that stands for the agent's absence, whatever went wrong: the platform's own reason is not passed
/// on, since the user can act only on "plug the phone in again".
namespace NoAgent {

/// "O dispositivo foi desconectado." when the first preferred language starts with "pt" in any case, English
/// otherwise (and with no language at all).
QString message(const QStringList& languages);
/// File Provider domain, code -1004 (server unreachable), with `message` as its description.
qv::SuiteError error(const QStringList& languages);
/// `error` with the system's preferred languages, read now.
qv::SuiteError error();

}  // namespace NoAgent

}  // namespace qv::handsetprovider
