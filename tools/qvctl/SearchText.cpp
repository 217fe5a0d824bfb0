// The plugin of SearchText.h: the scan engine's matcher, the file-name codec and qvctl's JSON writer, for names that
// are not plain ASCII.

#include "SearchText.h"

#include <cstdlib>
#include <cstring>

#include <QByteArrayView>
#include <QJsonValue>

#include "ExplorerCore/NameMatcher.h"
#include "QuorvelleCore/Foundation/FileNameCodec.h"
#include "QuorvelleCore/Foundation/Json.h"

namespace {

template <class T>
T* copied(const T* data, std::size_t size, std::size_t* length)
{
    auto* out = static_cast<T*>(std::malloc(size ? size * sizeof(T) : 1));
    if (out && size)
        std::memcpy(out, data, size * sizeof(T));
    *length = out ? size : 0;
    return out;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) bool qvctlSearchTextMatches(const char* name, std::size_t size,
                                                                   const char* needle, std::size_t needleSize)
{
    const qv::explorer::NameMatcher matcher(QString::fromLatin1(needle, qsizetype(needleSize)));
    return matcher.matches(qv::FileNameCodec::decode(QByteArrayView(name, qsizetype(size))));
}

__attribute__((visibility("default"))) char16_t* qvctlSearchTextUnits(const char* name, std::size_t size,
                                                                      std::size_t* length)
{
    const QString text = qv::FileNameCodec::decode(QByteArrayView(name, qsizetype(size)));
    return copied(reinterpret_cast<const char16_t*>(text.utf16()), std::size_t(text.size()), length);
}

__attribute__((visibility("default"))) char* qvctlSearchTextJson(const char* path, std::size_t size,
                                                                 std::size_t* length)
{
    const QByteArray json =
        qv::json::toBytes(QJsonValue(qv::FileNameCodec::decode(QByteArrayView(path, qsizetype(size)))));
    return copied(json.constData(), std::size_t(json.size()), length);
}
}
