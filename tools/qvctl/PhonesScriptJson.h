#pragma once

// The readers of the phones verbs' JSON scripts (the device catalogue's and the backend's) and the forms in which
// their answers print numbers, dates and codes. A value of the wrong kind or out of range is a wrong line (`bad`).

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>

#include <QByteArray>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include "BadInput.h"
#include "PhonesCore/FakePhoneBackend.h"
#include "PhonesCore/PhonePath.h"
#include "QuorvelleCore/Foundation/Time.h"

namespace qvctl::phonescript {

/// The most bytes a script may hold in memory, as hexadecimal bytes or a patterned file.
inline constexpr qint64 kMaxBytes = 64 * 1024 * 1024;

/// A whole number from 0 to `max`, as a JSON number (exact only to 2^53) or a decimal or "0x" text.
inline quint64 unsignedNumber(const QJsonValue& v, quint64 max, const char* what)
{
    if (v.isDouble()) {
        const double d = v.toDouble();
        if (d >= 0 && d <= 9007199254740992.0 && d == std::floor(d) && quint64(d) <= max)
            return quint64(d);
    } else if (v.isString()) {
        const QString text = v.toString();
        bool ok = false;
        const quint64 n = text.startsWith(u"0x", Qt::CaseInsensitive) ? text.sliced(2).toULongLong(&ok, 16)
                                                                      : text.toULongLong(&ok, 10);
        if (ok && !text.startsWith(u'-') && !text.startsWith(u'+') && n <= max)
            return n;
    }
    bad(QStringLiteral("%1: a whole number from 0 to %2").arg(QLatin1String(what)).arg(max));
}

inline bool boolean(const QJsonObject& o, const char* key, bool fallback)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined())
        return fallback;
    if (!v.isBool())
        bad(QStringLiteral("%1: true or false").arg(QLatin1String(key)));
    return v.toBool();
}

inline QStringList names(const QJsonValue& v, const char* what)
{
    if (!v.isArray())
        bad(QStringLiteral("%1: a list of names").arg(QLatin1String(what)));
    QStringList names;
    for (const QJsonValue& n : v.toArray()) {
        if (!n.isString())
            bad(QStringLiteral("%1: a list of names").arg(QLatin1String(what)));
        names.append(n.toString());
    }
    return names;
}

inline QJsonObject object(const QJsonValue& v, const char* what)
{
    if (!v.isObject())
        bad(QStringLiteral("%1: an object").arg(QLatin1String(what)));
    return v.toObject();
}

/// Hexadecimal bytes, blanks allowed between them, at most `kMaxBytes`.
inline QByteArray hexBytes(const QJsonValue& v, const char* what)
{
    const QByteArray ascii = v.toString().remove(u' ').toLatin1();
    if (!v.isString() || ascii.size() % 2 != 0 || ascii.size() / 2 > kMaxBytes
        || !std::all_of(ascii.begin(), ascii.end(),
                        [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); }))
        bad(QStringLiteral("%1: hexadecimal bytes").arg(QLatin1String(what)));
    return QByteArray::fromHex(ascii);
}

inline QString text(const QJsonObject& o, const char* key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (!v.isString())
        bad(QStringLiteral("%1: a text").arg(QLatin1String(key)));
    return v.toString();
}

/// A file's contents in a script: "text" (UTF-8), "hex" bytes, or "size" patterned bytes; none of them is empty.
/// Bytes made from a "seed" are a phone's file only (`phoneTree`).
inline QByteArray contents(const QJsonObject& o)
{
    if (o.contains(u"seed"))
        bad(QStringLiteral("seed: only a file of the phone's \"files\" is made from a seed"));
    if (o.contains(u"text"))
        return text(o, "text").toUtf8();
    if (o.contains(u"hex"))
        return hexBytes(o.value(u"hex"), "hex");
    if (o.contains(u"size")) {
        const auto size = qsizetype(unsignedNumber(o.value(u"size"), kMaxBytes, "size"));
        QByteArray bytes(size, Qt::Uninitialized);
        for (qsizetype i = 0; i < size; ++i)
            bytes[i] = char(i % 251);
        return bytes;
    }
    return {};
}

/// A file of a fake phone whose bytes are made as they are read (`FakePhoneBackend::addGenerated`).
struct GeneratedFile {
    qv::phonescore::PhonePath path;
    qint64 size = 0;
    quint64 seed = 0;
};

/// A fake phone's folders ("folders": name lists) and files ("files": path and contents), all the files held in
/// memory together at most `kMaxBytes`; a file with a "size" and a "seed" is made as it is read, up to
/// `FakePhoneBackend::kMaxGeneratedSize` each, and holds nothing.
struct PhoneTree {
    QList<qv::phonescore::PhonePath> folders;
    QHash<qv::phonescore::PhonePath, QByteArray> files;
    QList<GeneratedFile> generated;

    /// The phone with these folders and files.
    std::shared_ptr<qv::phonescore::FakePhoneBackend>
    phone(qv::phonescore::PhoneKind kind, std::optional<qv::phonescore::PhoneCapabilities> capabilities = {}) const
    {
        auto backend = std::make_shared<qv::phonescore::FakePhoneBackend>(kind, files, folders, capabilities);
        for (const GeneratedFile& g : generated)
            (void)backend->addGenerated(g.path, g.size, g.seed);  // bounded when read
        return backend;
    }
};

inline PhoneTree phoneTree(const QJsonObject& root)
{
    PhoneTree tree;
    for (const QJsonValue& f : root.value(u"folders").toArray())
        tree.folders.append(qv::phonescore::PhonePath(names(f, "folders")));
    qint64 held = 0;
    for (const QJsonValue& v : root.value(u"files").toArray()) {
        const QJsonObject f = object(v, "file");
        if (f.contains(u"seed")) {
            if (!f.contains(u"size"))
                bad(QStringLiteral("seed: a generated file needs its \"size\" too"));
            const auto size =
                qint64(unsignedNumber(f.value(u"size"), quint64(qv::phonescore::FakePhoneBackend::kMaxGeneratedSize),
                                      "size of a generated file"));
            const quint64 seed = unsignedNumber(f.value(u"seed"), std::numeric_limits<quint64>::max(), "seed");
            tree.generated.append({qv::phonescore::PhonePath(names(f.value(u"path"), "path")), size, seed});
            continue;
        }
        QByteArray bytes = contents(f);
        held += bytes.size();
        if (held > kMaxBytes)
            bad(QStringLiteral("files: more than %1 bytes in all").arg(kMaxBytes));
        tree.files.insert(qv::phonescore::PhonePath(names(f.value(u"path"), "path")), std::move(bytes));
    }
    return tree;
}

/// A 64-bit figure as a decimal text: a JSON number would round it.
inline QJsonValue wide(std::optional<quint64> v)
{
    return v ? QJsonValue(QString::number(*v)) : QJsonValue();
}

/// An instant as seconds since the epoch.
inline QJsonValue seconds(std::optional<qv::WallClock::time_point> t)
{
    return t ? QJsonValue(double(qv::toEpochMilliseconds(*t)) / 1000.0) : QJsonValue();
}

/// A PTP code as four hexadecimal digits.
inline QString code(quint16 code)
{
    return QStringLiteral("0x%1").arg(code, 4, 16, QLatin1Char('0'));
}

}  // namespace qvctl::phonescript
