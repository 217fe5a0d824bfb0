#include "Phones/HandsetProviderInstall.h"

namespace qv::phones {

QString installedHandsetProviderPath()
{
    return QStringLiteral(QV_HANDSET_PROVIDER_INSTALL_PATH);
}

}  // namespace qv::phones
