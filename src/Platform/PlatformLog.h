#pragma once

#include <QLoggingCategory>

namespace qv::platform {

/// "app.quorvelle.platform": the Linux services of this library.
Q_DECLARE_LOGGING_CATEGORY(lcPlatform)

}  // namespace qv::platform
