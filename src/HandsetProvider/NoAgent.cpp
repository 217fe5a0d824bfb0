#include "HandsetProvider/NoAgent.h"

#include "HandsetProvider/FileProviderErrors.h"
#include "QuorvelleCore/Foundation/L.h"

namespace qv::handsetprovider {

QString NoAgent::message(const QStringList& languages)
{
    const QString first = languages.isEmpty() ? QString() : languages.first().toLower();
    return first.startsWith(u"pt") ? QStringLiteral("O dispositivo foi desconectado.")
                                   : QStringLiteral("The device was disconnected.");
}

qv::SuiteError NoAgent::error(const QStringList& languages)
{
    return FileProviderErrors::fileProvider(FileProviderErrors::serverUnreachable, message(languages));
}

qv::SuiteError NoAgent::error()
{
    return error(qv::L::systemLanguages());
}

}  // namespace qv::handsetprovider
