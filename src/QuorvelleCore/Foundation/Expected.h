#pragma once

// The house's error values live in Platform, the library below every other, so that it needs nothing above it.
#include "Platform/Expected.h"
