#pragma once

#include <array>
#include <string_view>

#include <QHashFunctions>

#include "PhonesCore/PhoneCapabilities.h"
#include "QuorvelleCore/Foundation/EnumTable.h"

namespace qv::phonescore {

/// The operations a backend performs. Raw values are the case names ("delete" is the case `delete_`).
enum class PhoneOperation { list, download, upload, delete_, rename, move, createFolder };

/// The capability an operation needs.
constexpr PhoneCapabilities required(PhoneOperation operation)
{
    switch (operation) {
    case PhoneOperation::list:
        return PhoneCapabilities::list;
    case PhoneOperation::download:
        return PhoneCapabilities::download;
    case PhoneOperation::upload:
        return PhoneCapabilities::upload;
    case PhoneOperation::delete_:
        return PhoneCapabilities::delete_;
    case PhoneOperation::rename:
        return PhoneCapabilities::rename;
    case PhoneOperation::move:
        return PhoneCapabilities::move;
    case PhoneOperation::createFolder:
        return PhoneCapabilities::createFolder;
    }
    return PhoneCapabilities::list;
}

inline size_t qHash(PhoneOperation operation, size_t seed = 0) noexcept
{
    return ::qHash(int(operation), seed);
}

}  // namespace qv::phonescore

template <>
struct qv::EnumTraits<qv::phonescore::PhoneOperation> {
    using T = qv::phonescore::PhoneOperation;
    static constexpr std::array<EnumEntry<T, std::string_view>, 7> entries{{
        {T::list, "list"},
        {T::download, "download"},
        {T::upload, "upload"},
        {T::delete_, "delete"},
        {T::rename, "rename"},
        {T::move, "move"},
        {T::createFolder, "createFolder"},
    }};
};
