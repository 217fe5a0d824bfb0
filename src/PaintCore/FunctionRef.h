#pragma once

#include "QuorvelleCore/Foundation/FunctionRef.h"

namespace qv::paint {

/// The paint tools' callbacks per pixel take the suite's reference to a callable.
using ::qv::FunctionRef;

}  // namespace qv::paint
