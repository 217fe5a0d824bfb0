#include "Platform/PlatformLog.h"

namespace qv::platform {

Q_LOGGING_CATEGORY(lcPlatform, "app.quorvelle.platform")

}  // namespace qv::platform
