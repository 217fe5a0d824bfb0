#pragma once

#include <QString>

namespace qv::phones {

/// The phone file-domain program as installed, beside the suite's other helpers under libexec; started once per
/// phone domain, never by users.
QString installedHandsetProviderPath();

}  // namespace qv::phones
