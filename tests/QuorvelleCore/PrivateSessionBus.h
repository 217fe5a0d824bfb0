#pragma once

#include "Common/PrivateBus.h"
