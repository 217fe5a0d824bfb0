#include "QuorvelleCore/Satellites/BundleManifest.h"

#include <sys/stat.h>

#include <map>
#include <mutex>
#include <tuple>

#include <QDirIterator>
#include <QFile>
#include <QJsonObject>

#include "QuorvelleCore/Foundation/FileNameCodec.h"
#include "QuorvelleCore/Foundation/Json.h"
#include "QuorvelleCore/Foundation/Sha256.h"

namespace qv {

namespace {

constexpr qint64 kMaximumManifestSize = 16 << 20;

struct FileIdentity {
    dev_t device;
    ino_t inode;
    off_t size;
    qint64 modifiedSeconds;
    qint64 modifiedNanoseconds;
    qint64 changedSeconds;
    qint64 changedNanoseconds;

    auto tie() const
    {
        return std::tie(device, inode, size, modifiedSeconds, modifiedNanoseconds, changedSeconds, changedNanoseconds);
    }
    bool operator<(const FileIdentity& o) const { return tie() < o.tie(); }
};

class DigestCache {
public:
    std::optional<QByteArray> find(const QString& path, const FileIdentity& id)
    {
        std::lock_guard lock(m_lock);
        const auto it = m_entries.find(path);
        if (it == m_entries.end() || it->second.first.tie() != id.tie())
            return std::nullopt;
        return it->second.second;
    }
    void store(const QString& path, const FileIdentity& id, const QByteArray& digest)
    {
        std::lock_guard lock(m_lock);
        m_entries[path] = {id, digest};
    }

private:
    std::mutex m_lock;
    std::map<QString, std::pair<FileIdentity, QByteArray>> m_entries;
};

DigestCache& digestCache()
{
    static DigestCache cache;
    return cache;
}

std::optional<QByteArray> digestOf(const QString& path, const struct stat& st)
{
    // The change time moves with every write, also one that restores the old modification time.
    const FileIdentity id{st.st_dev,          st.st_ino,         st.st_size,        st.st_mtim.tv_sec,
                          st.st_mtim.tv_nsec, st.st_ctim.tv_sec, st.st_ctim.tv_nsec};
    if (auto cached = digestCache().find(path, id))
        return cached;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    Sha256 hash;
    char buffer[64 * 1024];
    for (;;) {
        const qint64 n = file.read(buffer, sizeof buffer);
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        hash.append(QByteArrayView(buffer, n));
    }
    const QByteArray digest = hash.finishHex().toLatin1();
    digestCache().store(path, id, digest);
    return digest;
}

}  // namespace

QByteArray BundleManifest::toBytes() const
{
    QJsonObject list;
    for (auto it = files.begin(); it != files.end(); ++it)
        list.insert(it.key(), QString::fromLatin1(it.value()));
    return json::toBytes(QJsonObject{{QStringLiteral("files"), list}});
}

std::optional<BundleManifest> BundleManifest::fromBytes(const QByteArray& bytes)
{
    const auto parsed = json::parse(bytes);
    if (!parsed || !parsed->isObject())
        return std::nullopt;
    const QJsonValue list = parsed->toObject().value(QLatin1String("files"));
    if (!list.isObject())
        return std::nullopt;
    BundleManifest out;
    const QJsonObject o = list.toObject();
    for (auto it = o.begin(); it != o.end(); ++it) {
        if (!it.value().isString())
            return std::nullopt;
        const QByteArray digest = it.value().toString().toLatin1().toLower();
        if (digest.size() != 64 || it.key().isEmpty())
            return std::nullopt;
        out.files.insert(it.key(), digest);
    }
    return out;
}

std::optional<QByteArray> BundleManifest::readBytes(const QString& bundlePath)
{
    QFile file(bundlePath + u'/' + relativePath);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.read(kMaximumManifestSize + 1);
    if (bytes.size() > kMaximumManifestSize)
        return std::nullopt;
    return bytes;
}

std::optional<BundleManifest> BundleManifest::read(const QString& bundlePath)
{
    const auto bytes = readBytes(bundlePath);
    return bytes ? fromBytes(*bytes) : std::nullopt;
}

std::optional<BundleManifest> BundleManifest::compute(const QString& bundlePath)
{
    struct stat root {};
    if (::lstat(qv::FileNameCodec::encode(bundlePath).constData(), &root) != 0 || !S_ISDIR(root.st_mode))
        return std::nullopt;
    BundleManifest out;
    QDirIterator it(bundlePath, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    const qsizetype prefix = bundlePath.size() + 1;
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat st {};
        if (::lstat(qv::FileNameCodec::encode(path).constData(), &st) != 0)
            return std::nullopt;
        if (S_ISDIR(st.st_mode))
            continue;
        if (!S_ISREG(st.st_mode))
            return std::nullopt;
        const QString relative = path.mid(prefix);
        if (relative == relativePath)
            continue;
        const auto digest = digestOf(path, st);
        if (!digest)
            return std::nullopt;
        out.files.insert(relative, *digest);
    }
    return out;
}

bool BundleManifest::matches(const QString& bundlePath) const
{
    const auto actual = compute(bundlePath);
    return actual && *actual == *this;
}

}  // namespace qv
