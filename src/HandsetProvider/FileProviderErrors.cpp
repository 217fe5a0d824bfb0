#include "HandsetProvider/FileProviderErrors.h"

#include "PhonesXPC/ErrorRecord.h"
#include "PhonesXPC/PhoneErrorCode.h"

namespace qv::handsetprovider {

using phonesxpc::PhoneErrorCode;

QString FileProviderErrors::fileProviderDomain()
{
    return QString::fromLatin1(phonesxpc::kFileProviderErrorDomain);
}

QString FileProviderErrors::cocoaDomain()
{
    return QString::fromLatin1(phonesxpc::kCocoaErrorDomain);
}

qv::SuiteError FileProviderErrors::fileProvider(qint64 code, const QString& message)
{
    return qv::SuiteError{fileProviderDomain(), code, message};
}

qv::SuiteError FileProviderErrors::cocoa(qint64 code, const QString& message)
{
    return qv::SuiteError{cocoaDomain(), code, message};
}

ProviderError FileProviderErrors::translate(const qv::SuiteError& error, const std::optional<QString>& item)
{
    if (error.domain == fileProviderDomain() || error.domain == cocoaDomain())
        return ProviderError{error, std::nullopt};
    const QString& message = error.message;
    if (error.domain != phonesxpc::phoneErrorCodeDomain())
        return ProviderError{cocoa(fileReadUnknown, message), std::nullopt};
    const auto code = phonesxpc::phoneErrorCodeFromRaw(error.code);
    if (!code)
        return ProviderError{cocoa(fileReadUnknown, message), std::nullopt};
    switch (*code) {
    case PhoneErrorCode::disconnected:
    case PhoneErrorCode::locked:
    case PhoneErrorCode::busy:
        return ProviderError{fileProvider(serverUnreachable, message), std::nullopt};
    case PhoneErrorCode::noSpace:
        return ProviderError{fileProvider(insufficientQuota, message), std::nullopt};
    case PhoneErrorCode::invalidName:
        return ProviderError{cocoa(fileWriteInvalidFileName, message), std::nullopt};
    case PhoneErrorCode::nameCollision:
        return ProviderError{fileProvider(filenameCollision, message), std::nullopt};
    case PhoneErrorCode::unsupported:
    case PhoneErrorCode::fileTooLarge:
        return ProviderError{cocoa(featureUnsupported, message), std::nullopt};
    case PhoneErrorCode::notFound:
        // With an item: the no-such-item error that names it, so the system forgets that very item.
        return ProviderError{fileProvider(noSuchItem, message), item};
    case PhoneErrorCode::unknown:
        break;
    }
    return ProviderError{cocoa(fileReadUnknown, message), std::nullopt};
}

}  // namespace qv::handsetprovider
