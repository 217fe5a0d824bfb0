#pragma once

#include "QuorvelleCore/Foundation/Log.h"

namespace qv::handsetprovider::HandsetProviderLog {

/// Every line of the extension's requests goes here, at the info level.
inline const QLoggingCategory& log()
{
    return lcPhonesExtension();
}

}  // namespace qv::handsetprovider::HandsetProviderLog
