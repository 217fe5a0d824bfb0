#pragma once

#include <array>

#include <QString>

namespace qv::SatelliteModuleID {

inline const QString explorer = QStringLiteral("explorer");
inline const QString notes = QStringLiteral("notes");
inline const QString paint = QStringLiteral("paint");
/// The three document applications, in this order.
inline const std::array<QString, 3> all{explorer, notes, paint};

}  // namespace qv::SatelliteModuleID
