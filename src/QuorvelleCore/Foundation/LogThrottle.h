#pragma once

// Lives in Platform, so that the channel's listener below the core bounds its lines too.
#include "Platform/LogThrottle.h"
