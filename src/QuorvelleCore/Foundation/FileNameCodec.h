#pragma once

// The file-name codec lives in Platform, the library below every other, so that starting programs can use it too.
#include "Platform/FileNameCodec.h"
