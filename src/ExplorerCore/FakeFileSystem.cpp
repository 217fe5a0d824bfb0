#include "ExplorerCore/FakeFileSystem.h"

#include <algorithm>
#include <condition_variable>

#include "ExplorerCore/FilePath.h"
#include "ExplorerCore/TextContent.h"

namespace qv::explorer {

namespace {

using Lock = std::lock_guard<std::mutex>;

QString norm(const QString& path)
{
    return FilePath::normalize(path);
}

QString leafOf(const QString& path)
{
    if (path == u"/")
        return path;
    return path.mid(path.lastIndexOf(u'/') + 1);
}

FileEntry folderEntry(const QString& path)
{
    const QString leaf = leafOf(path);
    return FileEntry(path, leaf, leaf, true, false, false, false, false, std::nullopt, std::nullopt, std::nullopt,
                     std::nullopt, {}, true);
}

FileEntry fileEntry(const QString& path, std::optional<qint64> size)
{
    const QString leaf = leafOf(path);
    return FileEntry(path, leaf, leaf, false, false, false, false, false, size, std::nullopt, std::nullopt,
                     std::nullopt, {}, true);
}

FileEntry moved(const FileEntry& item, const QString& path)
{
    FileEntry copy = item;
    copy.id = path;
    copy.name = leafOf(path);
    copy.displayName = copy.name;
    copy.isOnLocalVolume = true;
    return copy;
}

// The path `key`, which lies within `from`, once `from` is at `to`.
QString relocated(const QString& key, const QString& from, const QString& to)
{
    if (key == from)
        return to;
    const QString rest = from == u"/" ? key : key.mid(from.size());
    return to == u"/" ? rest : to + rest;
}

// Code point order from UTF-16: units of the upper plane's surrogates sort above U+E000..U+FFFF.
char32_t scalarOrderKey(char16_t unit)
{
    if (unit >= 0xE000)
        return unit - 0x800;
    if (unit >= 0xD800)
        return unit + 0x2000;
    return unit;
}

bool scalarLess(const QString& a, const QString& b)
{
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](QChar x, QChar y) {
        return scalarOrderKey(x.unicode()) < scalarOrderKey(y.unicode());
    });
}

// Blocks for `duration` on the steady clock; a raised token ends the wait early.
void wait(FakeFileSystem::Duration duration, std::stop_token stop)
{
    if (duration <= FakeFileSystem::Duration::zero())
        return;
    constexpr auto longest = FakeFileSystem::Duration(std::chrono::hours(24 * 365 * 100));
    std::mutex mutex;
    std::condition_variable_any never;
    std::unique_lock lock(mutex);
    never.wait_for(lock, stop, std::min(duration, longest), [] { return false; });
}

}  // namespace

void FakeFileSystem::add(const QString& path, bool isDirectory, qint64 size, bool hidden, bool isPackage,
                         std::optional<QString> name, std::optional<QString> displayName)
{
    const QString p = norm(path);
    QString shown = name.value_or(leafOf(p));
    FileEntry item(p, shown, displayName, isDirectory, isPackage, hidden, false, false,
                   isDirectory ? std::nullopt : std::optional<qint64>(size), std::nullopt, std::nullopt, std::nullopt,
                   {}, true);
    Lock lock(m_mutex);
    insertAncestors(p);
    m_entries.insert(p, std::move(item));
}

FakeFileSystem::Duration FakeFileSystem::delay() const
{
    Lock lock(m_mutex);
    return m_delay;
}

void FakeFileSystem::setDelay(Duration delay)
{
    Lock lock(m_mutex);
    m_delay = delay;
}

FakeFileSystem::Duration FakeFileSystem::capacityDelay() const
{
    Lock lock(m_mutex);
    return m_capacityDelay;
}

void FakeFileSystem::setCapacityDelay(Duration delay)
{
    Lock lock(m_mutex);
    m_capacityDelay = delay;
}

std::optional<qint64> FakeFileSystem::availableCapacity() const
{
    Lock lock(m_mutex);
    return m_availableCapacity;
}

void FakeFileSystem::setAvailableCapacity(std::optional<qint64> bytes)
{
    Lock lock(m_mutex);
    m_availableCapacity = bytes;
}

QStringList FakeFileSystem::volumePaths() const
{
    Lock lock(m_mutex);
    return m_volumePaths;
}

void FakeFileSystem::setVolumePaths(const QStringList& paths)
{
    Lock lock(m_mutex);
    m_volumePaths = paths;
}

QStringList FakeFileSystem::homePaths() const
{
    Lock lock(m_mutex);
    return m_homePaths;
}

void FakeFileSystem::setHomePaths(const QStringList& paths)
{
    Lock lock(m_mutex);
    m_homePaths = paths;
}

void FakeFileSystem::setOnEntry(std::function<void()> hook)
{
    Lock lock(m_mutex);
    m_onEntry = std::move(hook);
}

void FakeFileSystem::setOnCopied(std::function<void(const QString&)> hook)
{
    Lock lock(m_mutex);
    m_onCopied = std::move(hook);
}

void FakeFileSystem::setObservesCopies(bool observes)
{
    Lock lock(m_mutex);
    m_observesCopies = observes;
}

void FakeFileSystem::setBeforeRemoveIfEmpty(std::function<void()> hook)
{
    Lock lock(m_mutex);
    m_beforeRemoveIfEmpty = std::move(hook);
}

void FakeFileSystem::setVolume(const QString& identifier, const QString& prefix)
{
    const QString p = norm(prefix);
    Lock lock(m_mutex);
    m_volumesByPrefix.removeIf([&](const VolumePrefix& v) { return v.prefix == p; });
    m_volumesByPrefix.append({p, identifier});
}

void FakeFileSystem::setCapacity(std::optional<DriveCapacity> capacity, const QString& path)
{
    const QString p = norm(path);
    Lock lock(m_mutex);
    if (capacity)
        m_capacities.insert(p, *capacity);
    else
        m_capacities.remove(p);
}

void FakeFileSystem::setAttributes(const FileAttributes& attributes, const QString& path)
{
    const QString p = norm(path);
    Lock lock(m_mutex);
    m_attributes.insert(p, attributes);
}

void FakeFileSystem::setDeviceUploadStates(const QList<DeviceUploadState>& states, const QString& path)
{
    const QString p = norm(path);
    Lock lock(m_mutex);
    m_uploadStates.insert(p, states);
}

void FakeFileSystem::setText(const QString& text, const QString& path, std::optional<qint64> reportedSize)
{
    const QString p = norm(path);
    Lock lock(m_mutex);
    m_texts.insert(p, text);
    const auto it = m_entries.find(p);
    if (it == m_entries.end())
        return;
    FileEntry& e = *it;
    e.displayName = e.name;
    e.isOnLocalVolume = true;
    e.size = reportedSize ? *reportedSize : qint64(text.toUtf8().size());
    if (!e.contentType)
        e.contentType = QStringLiteral("text/plain");
}

void FakeFileSystem::setData(const QByteArray& bytes, const QString& path)
{
    const QString p = norm(path);
    Lock lock(m_mutex);
    m_blobs.insert(p, bytes);
    const auto it = m_entries.find(p);
    if (it == m_entries.end())
        return;
    it->displayName = it->name;
    it->isOnLocalVolume = true;
    it->size = bytes.size();
}

void FakeFileSystem::failCopy(const QString& source, OperationError error)
{
    Lock lock(m_mutex);
    m_copyFailures.insert(norm(source), error);
}

void FakeFileSystem::failMove(const QString& source, OperationError error, bool afterMoving)
{
    Lock lock(m_mutex);
    m_moveFailures.insert(norm(source), MoveFailure{error, afterMoving});
}

void FakeFileSystem::failTrash(const QString& path, OperationError error)
{
    Lock lock(m_mutex);
    m_trashFailures.insert(norm(path), error);
}

void FakeFileSystem::failRemove(const QString& path, OperationError error)
{
    Lock lock(m_mutex);
    m_removeFailures.insert(norm(path), error);
}

void FakeFileSystem::failEnumerate(const QString& folder, FileSystemError error)
{
    Lock lock(m_mutex);
    m_enumerateFailures.insert(norm(folder), error);
}

void FakeFileSystem::occupyDestinationDuringCopy(const QString& source, qint64 size)
{
    Lock lock(m_mutex);
    m_occupiedDestinations.insert(norm(source), size);
}

void FakeFileSystem::failCopyMidway(const QString& source)
{
    Lock lock(m_mutex);
    m_midwayFailures.insert(norm(source));
}

void FakeFileSystem::corruptVerification(const QString& source)
{
    Lock lock(m_mutex);
    m_corruptedVerifications.insert(norm(source));
}

QStringList FakeFileSystem::trashed() const
{
    Lock lock(m_mutex);
    return m_trashed;
}

QStringList FakeFileSystem::permanentlyRemoved() const
{
    Lock lock(m_mutex);
    return m_removed;
}

bool FakeFileSystem::exists(const QString& path) const
{
    const QString p = norm(path);
    Lock lock(m_mutex);
    return m_entries.contains(p);
}

std::optional<qint64> FakeFileSystem::size(const QString& path) const
{
    const QString p = norm(path);
    Lock lock(m_mutex);
    const auto it = m_entries.constFind(p);
    return it == m_entries.cend() ? std::nullopt : it->size;
}

void FakeFileSystem::insertAncestors(const QString& path) const
{
    QStringList missing;
    for (auto current = FilePath::parent(path); current; current = FilePath::parent(*current)) {
        if (m_entries.contains(*current))
            break;
        missing.prepend(*current);
        if (*current == u"/")
            break;
    }
    for (const QString& p : missing)
        m_entries.insert(p, folderEntry(p));
}

void FakeFileSystem::moveSubtree(const QString& source, const QString& destination) const
{
    // All old keys go before any new one lands, so a destination inside the source cannot lose what it gained.
    QList<std::pair<QString, FileEntry>> landed;
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it)
        if (FilePath::isWithin(it.key(), source)) {
            const QString target = relocated(it.key(), source, destination);
            landed.append({target, moved(it.value(), target)});
        }
    m_entries.removeIf([&](const auto& it) { return FilePath::isWithin(it.key(), source); });
    for (auto& [target, item] : landed)
        m_entries.insert(target, std::move(item));
}

QList<FileEntry> FakeFileSystem::entriesAt(const QStringList& paths) const
{
    QList<FileEntry> found;
    for (const QString& path : paths)
        if (const auto it = m_entries.constFind(norm(path)); it != m_entries.cend())
            found.append(*it);
    return found;
}

bool FakeFileSystem::delayed(std::stop_token stop) const
{
    if (stop.stop_requested())
        return false;
    wait(delay(), stop);
    return !stop.stop_requested();
}

QString FakeFileSystem::freeTrashPath(const QString& leaf) const
{
    const QString plain = QStringLiteral("/.Trash/") + leaf;
    if (!m_entries.contains(plain))
        return plain;
    const qsizetype dot = leaf.lastIndexOf(u'.');
    const bool splits = dot > 0;
    const QString base = splits ? leaf.left(dot) : leaf;
    const QString extension = splits ? leaf.mid(dot + 1) : QString();
    for (qint64 n = 2;; ++n) {
        QString candidate = QStringLiteral("/.Trash/") + base + QStringLiteral(" (") + QString::number(n) + u')';
        if (!extension.isEmpty())
            candidate += u'.' + extension;
        if (!m_entries.contains(candidate))
            return candidate;
    }
}

Expected<QList<FileEntry>, ReadFailure> FakeFileSystem::contents(const QString& folder, std::stop_token stop) const
{
    const QString f = norm(folder);
    if (!delayed(stop))
        return Unexpected(ReadFailure(Cancelled{}));
    QHash<QString, FileEntry> snapshot;
    {
        Lock lock(m_mutex);
        if (const auto failure = m_enumerateFailures.constFind(f); failure != m_enumerateFailures.cend())
            return Unexpected(ReadFailure(*failure));
        snapshot = m_entries;
    }
    const auto self = snapshot.constFind(f);
    if (self == snapshot.cend())
        return Unexpected(ReadFailure(FileSystemError::notFound));
    if (!self->isDirectory)
        return Unexpected(ReadFailure(FileSystemError::notADirectory));
    QList<FileEntry> children;
    for (auto it = snapshot.cbegin(); it != snapshot.cend(); ++it) {
        if (stop.stop_requested())
            return Unexpected(ReadFailure(Cancelled{}));
        if (FilePath::parent(it.key()) == f)
            children.append(it.value());
    }
    std::stable_sort(children.begin(), children.end(),
                     [](const FileEntry& a, const FileEntry& b) { return scalarLess(a.name, b.name); });
    return children;
}

Expected<FileEntry, ReadFailure> FakeFileSystem::entry(const QString& path, std::stop_token stop) const
{
    if (const auto hook = hookOf(m_onEntry))
        hook();
    if (stop.stop_requested())
        return Unexpected(ReadFailure(Cancelled{}));
    const QString p = norm(path);
    Lock lock(m_mutex);
    const auto it = m_entries.constFind(p);
    if (it == m_entries.cend())
        return Unexpected(ReadFailure(FileSystemError::notFound));
    return *it;
}

QList<FileEntry> FakeFileSystem::volumes(std::stop_token stop) const
{
    wait(capacityDelay(), stop);
    Lock lock(m_mutex);
    return entriesAt(m_volumePaths);
}

QList<FileEntry> FakeFileSystem::homeDirectories(std::stop_token) const
{
    Lock lock(m_mutex);
    return entriesAt(m_homePaths);
}

std::optional<qint64> FakeFileSystem::freeSpace(const QString&, std::stop_token) const
{
    return availableCapacity();
}

std::optional<DriveCapacity> FakeFileSystem::volumeCapacity(const QString& path, std::stop_token stop) const
{
    wait(capacityDelay(), stop);
    const QString p = norm(path);
    Lock lock(m_mutex);
    const auto it = m_capacities.constFind(p);
    return it == m_capacities.cend() ? std::nullopt : std::optional(*it);
}

Expected<std::optional<QString>, ReadFailure> FakeFileSystem::readTextPrefix(const QString& path, qint64 maxBytes,
                                                                             std::stop_token stop) const
{
    if (stop.stop_requested())
        return Unexpected(ReadFailure(Cancelled{}));
    const QString p = norm(path);
    QString text;
    {
        Lock lock(m_mutex);
        if (!m_entries.contains(p))
            return Unexpected(ReadFailure(FileSystemError::notFound));
        const auto it = m_texts.constFind(p);
        if (it == m_texts.cend())
            return std::optional<QString>();
        text = *it;
    }
    const QByteArray bytes = text.toUtf8();
    return TextDecoding::decode(QByteArrayView(bytes).first(std::clamp<qint64>(maxBytes, 0, bytes.size())));
}

Expected<QByteArray, ReadFailure> FakeFileSystem::blobOf(const QString& path, std::stop_token stop) const
{
    if (stop.stop_requested())
        return Unexpected(ReadFailure(Cancelled{}));
    const QString p = norm(path);
    Lock lock(m_mutex);
    if (!m_entries.contains(p))
        return Unexpected(ReadFailure(FileSystemError::notFound));
    return m_blobs.value(p);
}

Expected<QByteArray, ReadFailure> FakeFileSystem::readTail(const QString& path, qint64 bytes,
                                                           std::stop_token stop) const
{
    auto blob = blobOf(path, stop);
    if (!blob)
        return blob;
    const QByteArray& data = *blob;
    if (bytes <= 0)
        return QByteArray();
    return data.right(qsizetype(std::min<qint64>(bytes, data.size())));
}

Expected<QByteArray, ReadFailure> FakeFileSystem::readRange(const QString& path, qint64 offset, qint64 length,
                                                            std::stop_token stop) const
{
    auto blob = blobOf(path, stop);
    if (!blob)
        return blob;
    const QByteArray& data = *blob;
    if (offset < 0 || offset >= data.size() || length <= 0)
        return QByteArray();
    // Compared before adding, so a length near the top of the range cannot overflow.
    const qint64 count = std::min<qint64>(length, data.size() - offset);
    return data.mid(qsizetype(offset), qsizetype(count));
}

std::optional<QString> FakeFileSystem::volumeIdentifier(const QString& path, std::stop_token) const
{
    const QString p = norm(path);
    Lock lock(m_mutex);
    const VolumePrefix* best = nullptr;
    for (const VolumePrefix& v : std::as_const(m_volumesByPrefix))
        if (FilePath::isWithin(p, v.prefix) && (!best || v.prefix.size() > best->prefix.size()))
            best = &v;
    return best ? std::optional(best->identifier) : std::nullopt;
}

std::optional<QString> FakeFileSystem::itemIdentity(const QString& path, std::stop_token) const
{
    const QString p = norm(path);
    Lock lock(m_mutex);
    return m_entries.contains(p) ? std::optional(p) : std::nullopt;
}

Expected<void, ChangeFailure> FakeFileSystem::copyItemObserved(const QString& source, const QString& destination,
                                                               CopyObserver& observer, std::stop_token stop) const
{
    bool observes = false;
    {
        Lock lock(m_mutex);
        observes = m_observesCopies;
    }
    if (!observes)
        return copyItem(source, destination, stop);
    const auto size = itemSize(source, stop);
    observer.written(size && *size ? **size : 0, 0);
    observer.sending();
    auto copied = copyItem(source, destination, stop);
    if (copied)
        observer.written(0, 1);
    return copied;
}

Expected<void, ChangeFailure> FakeFileSystem::copyItem(const QString& source, const QString& destination,
                                                       std::stop_token stop) const
{
    auto copied = copyWithoutHook(source, destination, stop);
    if (const auto hook = hookOf(m_onCopied); copied && hook)
        hook(source);
    return copied;
}

Expected<void, ChangeFailure> FakeFileSystem::copyWithoutHook(const QString& source, const QString& destination,
                                                              std::stop_token stop) const
{
    if (!delayed(stop))
        return Unexpected(ChangeFailure(Cancelled{}));
    const QString s = norm(source);
    const QString d = norm(destination);
    Lock lock(m_mutex);
    const auto item = m_entries.constFind(s);
    if (item == m_entries.cend())
        return Unexpected(ChangeFailure(OperationError::sourceDisappeared));
    if (const auto failure = m_copyFailures.constFind(s); failure != m_copyFailures.cend())
        return Unexpected(ChangeFailure(*failure));
    if (m_entries.contains(d))
        return Unexpected(ChangeFailure(OperationError::destinationExists));
    if (const auto occupied = m_occupiedDestinations.constFind(s); occupied != m_occupiedDestinations.cend()) {
        m_entries.insert(d, fileEntry(d, *occupied));
        return Unexpected(ChangeFailure(OperationError::destinationExists));
    }
    if (m_midwayFailures.contains(s)) {
        const bool folder = item->isDirectory;
        m_entries.insert(d, folder ? folderEntry(d) : fileEntry(d, 0));
        return Unexpected(ChangeFailure(OperationError::outOfSpace));
    }
    insertAncestors(d);
    const QHash<QString, FileEntry> snapshot = m_entries;
    for (auto it = snapshot.cbegin(); it != snapshot.cend(); ++it)
        if (FilePath::isWithin(it.key(), s)) {
            const QString target = relocated(it.key(), s, d);
            m_entries.insert(target, moved(it.value(), target));
        }
    return {};
}

Expected<void, ChangeFailure> FakeFileSystem::moveItem(const QString& source, const QString& destination,
                                                       std::stop_token stop) const
{
    if (stop.stop_requested())
        return Unexpected(ChangeFailure(Cancelled{}));
    const QString s = norm(source);
    const QString d = norm(destination);
    Lock lock(m_mutex);
    if (!m_entries.contains(s))
        return Unexpected(ChangeFailure(OperationError::sourceDisappeared));
    const auto failure = m_moveFailures.constFind(s);
    if (failure != m_moveFailures.cend() && !failure->afterMoving)
        return Unexpected(ChangeFailure(failure->error));
    if (m_entries.contains(d))
        return Unexpected(ChangeFailure(OperationError::destinationExists));
    // As on disk, a move makes no folders: a missing parent is ENOENT.
    if (const auto parent = FilePath::parent(d); !parent || !m_entries.contains(*parent))
        return Unexpected(ChangeFailure(OperationError::sourceDisappeared));
    moveSubtree(s, d);
    if (failure != m_moveFailures.cend())
        return Unexpected(ChangeFailure(failure->error));
    return {};
}

Expected<void, OperationError> FakeFileSystem::removeItem(const QString& path, std::stop_token) const
{
    const QString p = norm(path);
    Lock lock(m_mutex);
    if (!m_entries.contains(p))
        return Unexpected(OperationError::sourceDisappeared);
    if (const auto failure = m_removeFailures.constFind(p); failure != m_removeFailures.cend())
        return Unexpected(*failure);
    m_entries.removeIf([&](const auto& it) { return FilePath::isWithin(it.key(), p); });
    m_removed.append(path);
    return {};
}

Expected<EmptyRemoval, ChangeFailure> FakeFileSystem::removeIfEmpty(const QString& path, std::stop_token stop) const
{
    if (const auto hook = hookOf(m_beforeRemoveIfEmpty))
        hook();
    if (stop.stop_requested())
        return Unexpected(ChangeFailure(Cancelled{}));
    const QString p = norm(path);
    Lock lock(m_mutex);
    const auto it = m_entries.constFind(p);
    if (it == m_entries.cend())
        return Unexpected(ChangeFailure(OperationError::sourceDisappeared));
    if (const auto failure = m_removeFailures.constFind(p); failure != m_removeFailures.cend())
        return Unexpected(ChangeFailure(*failure));
    if (it->isPackage || (!it->isDirectory && it->size != 0))
        return EmptyRemoval::notEmpty;
    if (it->isDirectory)
        for (auto child = m_entries.cbegin(); child != m_entries.cend(); ++child)
            if (FilePath::parent(child.key()) == p)
                return EmptyRemoval::notEmpty;
    m_entries.remove(p);
    m_removed.append(path);
    return EmptyRemoval::removed;
}

Expected<QString, ChangeFailure> FakeFileSystem::trashItem(const QString& path, std::stop_token stop) const
{
    if (!delayed(stop))
        return Unexpected(ChangeFailure(Cancelled{}));
    const QString p = norm(path);
    Lock lock(m_mutex);
    if (!m_entries.contains(p))
        return Unexpected(ChangeFailure(OperationError::sourceDisappeared));
    if (const auto failure = m_trashFailures.constFind(p); failure != m_trashFailures.cend())
        return Unexpected(ChangeFailure(*failure));
    const QString target = freeTrashPath(leafOf(p));
    insertAncestors(target);
    moveSubtree(p, target);
    m_trashed.append(path);
    return target;
}

Expected<void, ChangeFailure> FakeFileSystem::create(const QString& path, bool isDirectory, std::optional<qint64> size,
                                                     std::stop_token stop) const
{
    if (stop.stop_requested())
        return Unexpected(ChangeFailure(Cancelled{}));
    const QString p = norm(path);
    Lock lock(m_mutex);
    if (m_entries.contains(p))
        return Unexpected(ChangeFailure(OperationError::destinationExists));
    const auto parent = FilePath::parent(p);
    if (!parent || !m_entries.contains(*parent))
        return Unexpected(ChangeFailure(OperationError::sourceDisappeared));
    m_entries.insert(p, isDirectory ? folderEntry(p) : fileEntry(p, size));
    return {};
}

Expected<void, ChangeFailure> FakeFileSystem::createDirectory(const QString& path, std::stop_token stop) const
{
    return create(path, true, std::nullopt, stop);
}

Expected<void, ChangeFailure> FakeFileSystem::createFile(const QString& path, std::stop_token stop) const
{
    return create(path, false, 0, stop);
}

Expected<void, ChangeFailure> FakeFileSystem::write(const QByteArray& bytes, const QString& path,
                                                    std::stop_token stop) const
{
    return create(path, false, bytes.size(), stop);
}

Expected<FileAttributes, ChangeFailure> FakeFileSystem::attributes(const QString& path, std::stop_token) const
{
    const QString p = norm(path);
    Lock lock(m_mutex);
    if (!m_entries.contains(p))
        return Unexpected(ChangeFailure(OperationError::sourceDisappeared));
    return m_attributes.value(p);
}

bool FakeFileSystem::verify(const QString& source, const QString& destination, std::stop_token) const
{
    const QString s = norm(source);
    const QString d = norm(destination);
    Lock lock(m_mutex);
    if (m_corruptedVerifications.contains(s))
        return false;
    const auto a = m_entries.constFind(s);
    const auto b = m_entries.constFind(d);
    if (a == m_entries.cend() || b == m_entries.cend())
        return false;
    return a->isDirectory == b->isDirectory && a->size == b->size && a->modified == b->modified;
}

DeviceUploadState FakeFileSystem::deviceUploadState(const QString& path, std::stop_token) const
{
    const QString p = norm(path);
    Lock lock(m_mutex);
    const auto it = m_uploadStates.find(p);
    if (it == m_uploadStates.end() || it->isEmpty())
        return DeviceUploadState::notApplicable;
    const DeviceUploadState first = it->first();
    if (it->size() > 1)
        it->removeFirst();
    return first;
}

}  // namespace qv::explorer
