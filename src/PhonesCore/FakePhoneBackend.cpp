#include "PhonesCore/FakePhoneBackend.h"

#include <algorithm>

#include <QCollator>

#include "PhonesCore/LocalFiles.h"
#include "QuorvelleCore/Foundation/NameCollator.h"

namespace qv::phonescore {

namespace {

PhoneObject fakeFolderObject(const PhonePath& path)
{
    return PhoneObject{path, true, std::nullopt, std::nullopt, std::nullopt};
}

PhoneObject fakeFileObject(const PhonePath& path, const QByteArray& bytes)
{
    return PhoneObject{path, false, qint64(bytes.size()), std::nullopt, std::nullopt};
}

// Hash order is no order: both groups start in path order, so that names the collator holds equal keep one order.
QList<PhonePath> sortedFakePaths(QList<PhonePath> paths)
{
    std::sort(paths.begin(), paths.end());
    return paths;
}

}  // namespace

FakePhoneBackend::FakePhoneBackend(PhoneKind kind, QHash<PhonePath, QByteArray> files, QList<PhonePath> folders,
                                   std::optional<PhoneCapabilities> capabilities)
    : m_capabilities(capabilities.value_or(PhoneCapabilities::of(kind))), m_files(std::move(files)),
      m_folders(folders.begin(), folders.end())
{
    // The root always exists and is never stored.
    m_folders.remove(PhonePath::root());
}

int FakePhoneBackend::opens() const
{
    const std::lock_guard lock(m_mutex);
    return m_opens;
}

int FakePhoneBackend::closes() const
{
    const std::lock_guard lock(m_mutex);
    return m_closes;
}

bool FakePhoneBackend::isOpen() const
{
    const std::lock_guard lock(m_mutex);
    return m_isOpen;
}

bool FakePhoneBackend::catalogReady() const
{
    const std::lock_guard lock(m_mutex);
    return m_catalogReady;
}

void FakePhoneBackend::setCatalogReady(bool ready)
{
    const std::lock_guard lock(m_mutex);
    m_catalogReady = ready;
}

bool FakePhoneBackend::listAllNeedsOpen() const
{
    const std::lock_guard lock(m_mutex);
    return m_listAllNeedsOpen;
}

void FakePhoneBackend::setListAllNeedsOpen(bool needsOpen)
{
    const std::lock_guard lock(m_mutex);
    m_listAllNeedsOpen = needsOpen;
}

void FakePhoneBackend::setThumbnail(std::optional<QByteArray> bytes, const PhonePath& path)
{
    const std::lock_guard lock(m_mutex);
    if (bytes)
        m_thumbnails.insert(path, std::move(*bytes));
    else
        m_thumbnails.remove(path);
}

QList<FakePhoneBackend::ThumbnailRequest> FakePhoneBackend::thumbnailRequests() const
{
    const std::lock_guard lock(m_mutex);
    return m_thumbnailRequests;
}

void FakePhoneBackend::failNext(PhoneError error)
{
    const std::lock_guard lock(m_mutex);
    m_pendingFailure = error;
}

void FakePhoneBackend::failNext(PhoneOperation operation, PhoneError error, int after)
{
    const std::lock_guard lock(m_mutex);
    m_operationFailures.insert(operation, ScriptedFailure{error, after});
}

std::optional<QByteArray> FakePhoneBackend::contents(const PhonePath& path) const
{
    const std::lock_guard lock(m_mutex);
    const auto it = m_files.constFind(path);
    if (it == m_files.constEnd())
        return std::nullopt;
    return *it;
}

std::optional<PhoneError> FakePhoneBackend::takeFailure(std::optional<PhoneOperation> kind)
{
    const std::lock_guard lock(m_mutex);
    if (m_pendingFailure) {
        const PhoneError error = *m_pendingFailure;
        m_pendingFailure.reset();
        return error;
    }
    if (!kind)
        return std::nullopt;
    const auto it = m_operationFailures.find(*kind);
    if (it == m_operationFailures.end())
        return std::nullopt;
    if (it->skip <= 0) {
        const PhoneError error = it->error;
        m_operationFailures.erase(it);
        return error;
    }
    --it->skip;
    return std::nullopt;
}

bool FakePhoneBackend::isStoredFolderLocked(const PhonePath& path) const
{
    return path.isRoot() || m_folders.contains(path);
}

bool FakePhoneBackend::existsLocked(const PhonePath& path) const
{
    return isStoredFolderLocked(path) || m_files.contains(path);
}

Expected<void, PhoneError> FakePhoneBackend::open(std::stop_token)
{
    if (const auto failure = takeFailure(std::nullopt))
        return Unexpected(*failure);
    const std::lock_guard lock(m_mutex);
    ++m_opens;
    m_isOpen = true;
    return {};
}

void FakePhoneBackend::close(std::stop_token)
{
    const std::lock_guard lock(m_mutex);
    ++m_closes;
    m_isOpen = false;
}

Expected<QList<PhoneObject>, PhoneError> FakePhoneBackend::list(const PhonePath& folder, std::stop_token)
{
    if (const auto failure = takeFailure(PhoneOperation::list))
        return Unexpected(*failure);
    QList<PhonePath> folders;
    QList<std::pair<PhonePath, QByteArray>> files;
    {
        const std::lock_guard lock(m_mutex);
        if (!isStoredFolderLocked(folder))
            return Unexpected(PhoneError::notFound);
        for (const PhonePath& path : m_folders)
            if (path.parent() == folder)
                folders.append(path);
        for (auto it = m_files.cbegin(); it != m_files.cend(); ++it)
            if (it.key().parent() == folder)
                files.append({it.key(), it.value()});
    }
    QList<PhoneObject> objects;
    objects.reserve(folders.size() + files.size());
    for (const PhonePath& path : sortedFakePaths(std::move(folders)))
        objects.append(fakeFolderObject(path));
    std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [path, bytes] : files)
        objects.append(fakeFileObject(path, bytes));
    QCollator& collator = nameCollator();
    std::stable_sort(objects.begin(), objects.end(), [&collator](const PhoneObject& a, const PhoneObject& b) {
        return collator.compare(a.path.components().last(), b.path.components().last()) < 0;
    });
    return objects;
}

Expected<std::optional<QList<PhoneObject>>, PhoneError> FakePhoneBackend::listAll(std::stop_token)
{
    if (const auto failure = takeFailure(PhoneOperation::list))
        return Unexpected(*failure);
    QList<PhoneObject> objects;
    {
        const std::lock_guard lock(m_mutex);
        if (!m_catalogReady)
            return std::optional<QList<PhoneObject>>(QList<PhoneObject>{});
        if (m_listAllNeedsOpen && !m_isOpen)
            return std::optional<QList<PhoneObject>>();
        objects.reserve(m_folders.size() + m_files.size());
        for (const PhonePath& path : m_folders)
            objects.append(fakeFolderObject(path));
        for (auto it = m_files.cbegin(); it != m_files.cend(); ++it)
            objects.append(fakeFileObject(it.key(), it.value()));
    }
    // Stable: a folder and a file at one path keep the folder first.
    std::stable_sort(objects.begin(), objects.end(),
                     [](const PhoneObject& a, const PhoneObject& b) { return a.path < b.path; });
    return std::optional<QList<PhoneObject>>(std::move(objects));
}

Expected<void, PhoneError> FakePhoneBackend::download(const PhonePath& item, const QString& destination,
                                                      std::stop_token)
{
    if (const auto failure = takeFailure(PhoneOperation::download))
        return Unexpected(*failure);
    QByteArray bytes;
    {
        const std::lock_guard lock(m_mutex);
        const auto it = m_files.constFind(item);
        if (it == m_files.constEnd())
            return Unexpected(PhoneError::notFound);
        bytes = *it;
    }
    return LocalFiles::write(destination, bytes);
}

Expected<std::optional<QByteArray>, PhoneError> FakePhoneBackend::thumbnail(const PhonePath& item, int maxPixelSize,
                                                                            std::stop_token)
{
    if (const auto failure = takeFailure(PhoneOperation::download))
        return Unexpected(*failure);
    const std::lock_guard lock(m_mutex);
    m_thumbnailRequests.append(ThumbnailRequest{item, maxPixelSize});
    if (!existsLocked(item))
        return Unexpected(PhoneError::notFound);
    const auto it = m_thumbnails.constFind(item);
    if (it == m_thumbnails.constEnd())
        return std::optional<QByteArray>();
    return std::optional<QByteArray>(*it);
}

Expected<PhoneObject, PhoneError> FakePhoneBackend::upload(const QString& source, const PhonePath& folder,
                                                           const QString& name, std::stop_token)
{
    if (const auto failure = takeFailure(PhoneOperation::upload))
        return Unexpected(*failure);
    auto bytes = LocalFiles::read(source, kMaxFileSize);
    if (!bytes)
        return Unexpected(bytes.error());
    const PhonePath path = folder.appending(name);
    PhoneObject object = fakeFileObject(path, *bytes);
    const std::lock_guard lock(m_mutex);
    if (!isStoredFolderLocked(folder))
        return Unexpected(PhoneError::notFound);
    m_files.insert(path, std::move(*bytes));
    return object;
}

Expected<void, PhoneError> FakePhoneBackend::delete_(const PhonePath& item, std::stop_token)
{
    if (const auto failure = takeFailure(PhoneOperation::delete_))
        return Unexpected(*failure);
    const std::lock_guard lock(m_mutex);
    if (item.isRoot() || !existsLocked(item))
        return Unexpected(PhoneError::notFound);
    const auto atOrBelow = [&item](const PhonePath& p) { return p == item || p.isDescendant(item); };
    m_files.removeIf([&atOrBelow](const auto& entry) { return atOrBelow(entry.key()); });
    m_folders.removeIf(atOrBelow);
    return {};
}

Expected<PhoneObject, PhoneError> FakePhoneBackend::rename(const PhonePath& item, const QString& newName,
                                                           std::stop_token)
{
    const auto parent = item.parent();
    if (!parent)
        return Unexpected(PhoneError::notFound);
    if (const auto failure = takeFailure(PhoneOperation::rename))
        return Unexpected(*failure);
    return relocate(item, parent->appending(newName));
}

Expected<PhoneObject, PhoneError> FakePhoneBackend::move(const PhonePath& item, const PhonePath& folder,
                                                         std::stop_token)
{
    const auto name = item.name();
    if (!name)
        return Unexpected(PhoneError::notFound);
    if (const auto failure = takeFailure(PhoneOperation::move))
        return Unexpected(*failure);
    return relocate(item, folder.appending(*name));
}

Expected<PhoneObject, PhoneError> FakePhoneBackend::relocate(const PhonePath& source, const PhonePath& target)
{
    const std::lock_guard lock(m_mutex);
    if (source.isRoot() || !existsLocked(source))
        return Unexpected(PhoneError::notFound);
    // Below itself the item would leave its own tree behind, reachable from nowhere.
    if (target.isDescendant(source))
        return Unexpected(PhoneError::unknown);
    const bool wasFolder = m_folders.contains(source);
    const auto moves = [&source](const PhonePath& p) { return p == source || p.isDescendant(source); };

    // One entry per path: a landing place held by an item that stays is refused before anything changes.
    QSet<PhonePath> staying;
    for (const PhonePath& p : m_folders)
        if (!moves(p))
            staying.insert(p);
    for (auto it = m_files.cbegin(); it != m_files.cend(); ++it)
        if (!moves(it.key()))
            staying.insert(it.key());
    const auto taken = [&](const PhonePath& p) {
        return moves(p) && staying.contains(p.replacingPrefix(source, target));
    };
    if (std::any_of(m_folders.cbegin(), m_folders.cend(), taken))
        return Unexpected(PhoneError::nameCollision);
    for (auto it = m_files.cbegin(); it != m_files.cend(); ++it)
        if (taken(it.key()))
            return Unexpected(PhoneError::nameCollision);

    QHash<PhonePath, QByteArray> files;
    files.reserve(m_files.size());
    for (auto it = m_files.cbegin(); it != m_files.cend(); ++it)
        files.insert(it.key().replacingPrefix(source, target), it.value());
    QSet<PhonePath> folders;
    folders.reserve(m_folders.size());
    for (const PhonePath& p : m_folders)
        folders.insert(p.replacingPrefix(source, target));
    m_files = std::move(files);
    m_folders = std::move(folders);

    const auto landed = m_files.constFind(target);
    return PhoneObject{target, wasFolder,
                       landed == m_files.constEnd() ? std::nullopt : std::optional<qint64>(landed->size()),
                       std::nullopt, std::nullopt};
}

Expected<PhoneObject, PhoneError> FakePhoneBackend::createFolder(const QString& name, const PhonePath& parent,
                                                                 std::stop_token)
{
    if (const auto failure = takeFailure(PhoneOperation::createFolder))
        return Unexpected(*failure);
    const PhonePath path = parent.appending(name);
    const std::lock_guard lock(m_mutex);
    if (!isStoredFolderLocked(parent))
        return Unexpected(PhoneError::notFound);
    m_folders.insert(path);
    return fakeFolderObject(path);
}

}  // namespace qv::phonescore
