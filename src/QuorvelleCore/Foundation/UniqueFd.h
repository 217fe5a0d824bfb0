#pragma once

// Kept in Platform, the library below every other, so that it needs nothing above it.
#include "Platform/UniqueFd.h"
