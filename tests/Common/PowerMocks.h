#pragma once

#include <memory>

#include <QString>

#include "Common/DbusMock.h"

namespace qv::test {

/// The systemd mock with one unit whose file state reads `unitState` until `EnableUnitFiles` makes it "enabled".
/// Nothing, with the reason in `problem`, when the mock did not start or refused the unit or a method.
std::unique_ptr<DbusMock> startSystemdWithUnit(const QString& unit, const QString& unitState, QString* problem);

/// The inhibitors that "Quorvelle" holds in the logind mock's list; -1 when the mock did not answer.
int ourInhibitors(DbusMock& logind);

}  // namespace qv::test
