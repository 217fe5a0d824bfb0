#include "Phones/FakeCameraDriver.h"

#include <algorithm>

#include <QDir>

#include "PhonesCore/LocalFiles.h"
#include "PhonesCore/PTPCodec.h"

namespace qv::phones {

namespace {

using FakeOp = phonescore::PTPCodec::Operation;

// The largest handle the store hands out: 0xFFFFFFFF means a storage's top level on the wire.
constexpr quint32 kFakeLastHandle = 0xFFFFFFFE;

std::optional<quint32> fakeHandleOfItem(qint64 item)
{
    if (item <= 0 || item > qint64(kFakeLastHandle))
        return std::nullopt;
    return quint32(item);
}

template <class T>
QList<T> fakeStableByDepth(QList<T> items, qsizetype (*depth)(const T&))
{
    std::stable_sort(items.begin(), items.end(), [depth](const T& a, const T& b) { return depth(a) < depth(b); });
    return items;
}

}  // namespace

const QSet<quint16>& FakeCameraDriver::allOperations()
{
    static const QSet<quint16> all{
        FakeOp::getDeviceInfo,      FakeOp::getStorageIDs,      FakeOp::getStorageInfo,    FakeOp::getObjectHandles,
        FakeOp::getObjectInfo,      FakeOp::getObject,          FakeOp::deleteObject,      FakeOp::sendObjectInfo,
        FakeOp::sendObject,         FakeOp::moveObject,         FakeOp::getPartialObject,  FakeOp::getObjectPropValue,
        FakeOp::setObjectPropValue, FakeOp::getPartialObject64, FakeOp::sendPartialObject, FakeOp::beginEditObject,
        FakeOp::endEditObject,
    };
    return all;
}

const QSet<quint16>& FakeCameraDriver::withoutAndroidExtension()
{
    static const QSet<quint16> standard = [] {
        QSet<quint16> s = allOperations();
        for (const quint16 op :
             {FakeOp::getPartialObject64, FakeOp::sendPartialObject, FakeOp::beginEditObject, FakeOp::endEditObject})
            s.remove(op);
        return s;
    }();
    return standard;
}

FakeCameraDriver::FakeCameraDriver(Seed seed)
    : m_storages(std::move(seed.storages)), m_operations(std::move(seed.operations)), m_isMTP(seed.isMTP),
      m_canDeleteOneFile(seed.canDeleteOneFile), m_canAcceptPTPCommands(seed.canAcceptPTPCommands)
{
    const std::lock_guard lock(m_mutex);
    const quint32 seedStorage = m_storages.isEmpty() ? 0 : m_storages.first().id;
    const auto folders = fakeStableByDepth<QStringList>(seed.folders, [](const QStringList& p) { return p.size(); });
    for (const QStringList& folder : folders)
        ensureFolder(folder, seedStorage);
    using FileSeed = std::pair<QStringList, QByteArray>;
    QList<FileSeed> files;
    files.reserve(seed.files.size());
    for (auto it = seed.files.cbegin(); it != seed.files.cend(); ++it)
        files.append({it.key(), it.value()});
    files = fakeStableByDepth<FileSeed>(std::move(files), [](const FileSeed& f) { return f.first.size(); });
    for (FileSeed& file : files) {
        const QStringList& path = file.first;
        const quint32 parent = path.size() > 1 ? ensureFolder(path.first(path.size() - 1), seedStorage) : 0;
        if (path.size() > 1 && parent == 0)
            continue;  // no handle left for the folder
        addObject(Object{seedStorage, parent, path.isEmpty() ? QString() : path.last(), false, std::move(file.second),
                         std::nullopt});
    }
    for (auto it = seed.patternedFiles.cbegin(); it != seed.patternedFiles.cend(); ++it) {
        const QStringList& path = it.key();
        const quint32 parent = path.size() > 1 ? ensureFolder(path.first(path.size() - 1), seedStorage) : 0;
        if (path.isEmpty() || (path.size() > 1 && parent == 0))
            continue;
        addObject(Object{seedStorage, parent, path.last(), false, QByteArray(), std::max<qint64>(0, it.value()), true});
    }
    for (const auto& [handle, object] : m_objects)
        m_catalog.append(handle);
}

void FakeCameraDriver::fillPattern(quint64 offset, char* into, qsizetype length)
{
    for (qsizetype i = 0; i < length; ++i) {
        const quint64 at = offset + quint64(i);
        into[i] = char((at * 131 + (at >> 13) + (at >> 32) * 7) & 0xFF);
    }
}

QByteArray FakeCameraDriver::pattern(quint64 offset, qsizetype length)
{
    QByteArray out(std::max<qsizetype>(length, 0), Qt::Uninitialized);
    fillPattern(offset, out.data(), out.size());
    return out;
}

// ---- the driver

Expected<void, phonescore::PhoneError> FakeCameraDriver::openSession(std::stop_token)
{
    const std::lock_guard lock(m_mutex);
    if (m_openError)
        return Unexpected(*m_openError);
    ++m_opens;
    m_ready = true;
    ++m_generation;
    m_stale = false;
    return {};
}

void FakeCameraDriver::closeSession(std::stop_token)
{
    const std::lock_guard lock(m_mutex);
    m_ready = false;
}

bool FakeCameraDriver::isCatalogReady() const
{
    const std::lock_guard lock(m_mutex);
    return m_ready;
}

qint64 FakeCameraDriver::catalogGeneration() const
{
    const std::lock_guard lock(m_mutex);
    return m_generation;
}

bool FakeCameraDriver::isCatalogStale() const
{
    const std::lock_guard lock(m_mutex);
    return m_stale;
}

QList<CameraItemSnapshot> FakeCameraDriver::snapshot(std::stop_token)
{
    const std::lock_guard lock(m_mutex);
    ++m_snapshots;
    QList<CameraItemSnapshot> out;
    if (m_catalogHidden || m_storages.isEmpty())
        return out;
    const quint32 shown = m_storages.first().id;
    out.reserve(m_catalog.size());
    for (const quint32 handle : std::as_const(m_catalog)) {
        const auto it = m_objects.find(handle);
        if (it == m_objects.end() || it->second.storage != shown)
            continue;
        const Object& o = it->second;
        out.append(CameraItemSnapshot{qint64(handle), pathOf(handle), o.isFolder,
                                      o.isFolder ? std::nullopt
                                                 : std::optional<qint64>(o.patterned ? o.size() : o.data.size()),
                                      std::nullopt, std::nullopt, o.isFolder ? 0u : handle});
    }
    return out;
}

Expected<void, phonescore::PhoneError> FakeCameraDriver::download(qint64 item, const QString& folder,
                                                                  const QString& fileName, std::stop_token)
{
    QByteArray bytes;
    {
        const std::lock_guard lock(m_mutex);
        const auto handle = fakeHandleOfItem(item);
        const auto it = handle ? m_objects.find(*handle) : m_objects.end();
        if (it == m_objects.end())
            return Unexpected(PhoneError::notFound);
        bytes = it->second.patterned ? pattern(0, qsizetype(it->second.size())) : it->second.data;
    }
    if (!phonescore::LocalFiles::write(QDir(folder).filePath(fileName), bytes))
        return Unexpected(PhoneError::unknown);
    return {};
}

Expected<std::optional<QByteArray>, phonescore::PhoneError> FakeCameraDriver::thumbnail(qint64 item, int,
                                                                                        std::stop_token)
{
    const std::lock_guard lock(m_mutex);
    m_thumbnailRequests.append(item);
    const auto handle = fakeHandleOfItem(item);
    if (!handle || !m_catalog.contains(*handle))
        return std::optional<QByteArray>();
    const auto it = m_objects.find(*handle);
    if (it == m_objects.end() || it->second.isFolder)
        return std::optional<QByteArray>();
    const auto thumb = m_thumbnails.constFind(*handle);
    return thumb == m_thumbnails.cend() ? std::optional<QByteArray>() : std::optional<QByteArray>(*thumb);
}

Expected<void, phonescore::PhoneError> FakeCameraDriver::delete_(qint64 item, std::stop_token)
{
    const std::lock_guard lock(m_mutex);
    const auto handle = fakeHandleOfItem(item);
    if (!handle || !m_objects.contains(*handle))
        return Unexpected(PhoneError::notFound);
    remove(*handle);
    m_catalog.removeAll(*handle);
    return {};
}

// ---- scripting

void FakeCameraDriver::failNextPTP(quint16 code, std::optional<quint16> on)
{
    const std::lock_guard lock(m_mutex);
    m_failNextCode = code;
    m_failNextOn = on;
}

void FakeCameraDriver::loseNextResponse(quint16 operation)
{
    const std::lock_guard lock(m_mutex);
    m_loseResponseOn = operation;
}

void FakeCameraDriver::failOpen(std::optional<PhoneError> error)
{
    const std::lock_guard lock(m_mutex);
    m_openError = error;
}

void FakeCameraDriver::setSpace(quint32 storage, quint64 capacity, std::optional<quint64> free)
{
    const std::lock_guard lock(m_mutex);
    m_space.insert(storage, Space{capacity, free});
}

void FakeCameraDriver::setThumbnail(const QByteArray& bytes, const QStringList& path)
{
    const std::lock_guard lock(m_mutex);
    if (const auto handle = handleAt(path))
        m_thumbnails.insert(*handle, bytes);
}

void FakeCameraDriver::keepSizesOnly()
{
    const std::lock_guard lock(m_mutex);
    m_sizesOnly = true;
}

void FakeCameraDriver::hideCatalog()
{
    const std::lock_guard lock(m_mutex);
    m_catalogHidden = true;
}

void FakeCameraDriver::revealCatalog(bool reopened)
{
    const std::lock_guard lock(m_mutex);
    m_catalogHidden = false;
    if (reopened) {
        m_ready = true;
        ++m_generation;
    } else {
        m_ready = false;
        m_stale = true;
    }
}

void FakeCameraDriver::becomeReady()
{
    const std::lock_guard lock(m_mutex);
    m_ready = true;
    ++m_generation;
}

void FakeCameraDriver::catalogDidChange()
{
    const std::lock_guard lock(m_mutex);
    ++m_generation;
}

// ---- queries and records

std::optional<qint64> FakeCameraDriver::size(const QStringList& path) const
{
    const std::lock_guard lock(m_mutex);
    const auto handle = handleAt(path);
    return handle ? std::optional<qint64>(m_objects.at(*handle).size()) : std::nullopt;
}

std::optional<QByteArray> FakeCameraDriver::contents(const QStringList& path) const
{
    const std::lock_guard lock(m_mutex);
    const auto handle = handleAt(path);
    return handle ? std::optional<QByteArray>(m_objects.at(*handle).data) : std::nullopt;
}

bool FakeCameraDriver::exists(const QStringList& path) const
{
    const std::lock_guard lock(m_mutex);
    return handleAt(path).has_value();
}

std::optional<FakeCameraDriver::Object> FakeCameraDriver::object(quint32 handle) const
{
    const std::lock_guard lock(m_mutex);
    const auto it = m_objects.find(handle);
    return it == m_objects.end() ? std::nullopt : std::optional<Object>(it->second);
}

QList<quint16> FakeCameraDriver::sentOperations() const
{
    const std::lock_guard lock(m_mutex);
    return m_sentOperations;
}

int FakeCameraDriver::opens() const
{
    const std::lock_guard lock(m_mutex);
    return m_opens;
}

QSet<quint32> FakeCameraDriver::openEdits() const
{
    const std::lock_guard lock(m_mutex);
    return m_edits;
}

qint64 FakeCameraDriver::largestOutData() const
{
    const std::lock_guard lock(m_mutex);
    return m_largestOutData;
}

int FakeCameraDriver::snapshots() const
{
    const std::lock_guard lock(m_mutex);
    return m_snapshots;
}

QList<qint64> FakeCameraDriver::thumbnailRequests() const
{
    const std::lock_guard lock(m_mutex);
    return m_thumbnailRequests;
}

quint32 FakeCameraDriver::nextHandle() const
{
    const std::lock_guard lock(m_mutex);
    return m_nextHandle;
}

// ---- the store

quint32 FakeCameraDriver::addObject(Object object)
{
    if (m_nextHandle > kFakeLastHandle)
        return 0;
    const quint32 handle = m_nextHandle++;
    m_objects.emplace(handle, std::move(object));
    return handle;
}

quint32 FakeCameraDriver::ensureFolder(const QStringList& path, quint32 storage)
{
    quint32 parent = 0;
    for (const QString& name : path) {
        quint32 found = 0;
        for (const auto& [handle, o] : m_objects) {
            if (o.parent == parent && o.isFolder && o.name == name) {
                found = handle;
                break;
            }
        }
        if (found == 0) {
            found = addObject(Object{storage, parent, name, true, QByteArray(), std::nullopt});
            if (found == 0)
                return 0;
        }
        parent = found;
    }
    return parent;
}

std::optional<quint32> FakeCameraDriver::handleAt(const QStringList& path) const
{
    if (path.isEmpty())
        return std::nullopt;
    quint32 parent = 0;
    for (const QString& name : path) {
        // Siblings of one name: the oldest wins.
        const auto it = std::find_if(m_objects.cbegin(), m_objects.cend(), [&](const auto& entry) {
            return entry.second.parent == parent && entry.second.name == name;
        });
        if (it == m_objects.cend())
            return std::nullopt;
        parent = it->first;
    }
    return parent;
}

QStringList FakeCameraDriver::pathOf(quint32 handle) const
{
    QStringList names;
    QSet<quint32> seen;
    // A missing ancestor ends the climb with what was collected; a repeated one too (moves cannot make a loop,
    // but the climb must end whatever the store holds).
    for (auto it = m_objects.find(handle); it != m_objects.end() && !seen.contains(it->first);) {
        seen.insert(it->first);
        names.prepend(it->second.name);
        if (it->second.parent == 0)
            break;
        it = m_objects.find(it->second.parent);
    }
    return names;
}

bool FakeCameraDriver::isBelow(quint32 handle, quint32 ancestor) const
{
    QSet<quint32> seen;
    for (auto it = m_objects.find(handle); it != m_objects.end() && !seen.contains(it->first);) {
        if (it->first == ancestor)
            return true;
        seen.insert(it->first);
        if (it->second.parent == 0)
            return false;
        it = m_objects.find(it->second.parent);
    }
    return false;
}

QList<quint32> FakeCameraDriver::subtree(quint32 handle) const
{
    // Breadth first over a children table built once, so a deep chain of folders needs no deep recursion.
    QHash<quint32, QList<quint32>> children;
    for (const auto& [h, o] : m_objects)
        if (o.parent != 0 && h != o.parent)
            children[o.parent].append(h);
    QList<quint32> order{handle};
    QSet<quint32> seen{handle};
    for (qsizetype i = 0; i < order.size(); ++i)
        for (const quint32 child : children.value(order[i]))
            if (!seen.contains(child)) {
                seen.insert(child);
                order.append(child);
            }
    std::reverse(order.begin(), order.end());
    return order;
}

void FakeCameraDriver::remove(quint32 handle)
{
    for (const quint32 h : subtree(handle))
        m_objects.erase(h);
}

void FakeCameraDriver::store(const QByteArray& bytes, quint32 handle, qint64 offset)
{
    const auto it = m_objects.find(handle);
    if (it == m_objects.end() || offset < 0 || offset > std::numeric_limits<qint64>::max() - bytes.size())
        return;
    Object& o = it->second;
    const qint64 end = offset + bytes.size();
    if (m_sizesOnly) {
        o.logicalSize = std::max(o.logicalSize.value_or(0), end);
        return;
    }
    // Callers keep the offset at or below the size; a gap would have to be invented.
    if (offset > o.data.size())
        return;
    o.data.replace(qsizetype(offset), qsizetype(std::min<qint64>(o.data.size(), end) - offset), bytes);
}

}  // namespace qv::phones
