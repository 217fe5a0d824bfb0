#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QString>

#include "QuorvelleCore/Foundation/Expected.h"
#include "QuorvelleCore/Foundation/Json.h"

// How settings records become the bytes stored under their key: compact JSON, the same in every process.
namespace qv::RecordCoding {

/// The record's bytes, or a description of why it cannot be written (a number JSON cannot carry).
Expected<QByteArray, QString> encodeValue(const QJsonValue& value);

template <class T>
Expected<QByteArray, QString> encode(const T& record)
{
    return encodeValue(json::encode(record));
}

/// The stored record, or nothing when the bytes are not JSON of that record.
template <class T>
std::optional<T> decode(const QByteArray& bytes)
{
    auto decoded = json::decodeBytes<T>(bytes);
    if (!decoded)
        return std::nullopt;
    return std::move(*decoded);
}

}  // namespace qv::RecordCoding
