#include "ExplorerCore/TreeModel.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QSet>

#include "ExplorerCore/DirectoryListing.h"
#include "ExplorerCore/DriveListing.h"
#include "ExplorerCore/FilePath.h"
#include "ExplorerCore/FileSystemService.h"
#include "ExplorerCore/PhoneLocation.h"
#include "ExplorerCore/RecentsStore.h"
#include "QuorvelleCore/Foundation/IoPool.h"
#include "QuorvelleCore/Foundation/WhenFinished.h"
#include "QuorvelleCore/Settings/PreferenceWriter.h"
#include "QuorvelleCore/Settings/PreferencesProviding.h"
#include "QuorvelleCore/Settings/RecordCoding.h"
#include "QuorvelleCore/System/ConnectedPhones.h"

namespace qv::explorer {

namespace {

const QString kTrashTitleKey = QStringLiteral("explorer.tree.trash");

QString headerTitleKey(TreeSection section)
{
    return QStringLiteral("explorer.tree.") + rawString(section);
}

QString treeModelLastComponent(const QString& path)
{
    const QString normalized = FilePath::normalize(path);
    if (normalized == u"/")
        return normalized;
    return normalized.section(u'/', -1);
}

std::optional<FileSystemError> errorOf(const ReadFailure& failure)
{
    if (const auto* error = std::get_if<FileSystemError>(&failure))
        return *error;
    return std::nullopt;
}

}  // namespace

TreeModel::TreeModel(std::shared_ptr<const FileSystemService> fs, QString machineName,
                     std::shared_ptr<PreferencesProviding> preferences, RecentsStore* recents,
                     ExplorerSettings settings, LocalizedFolderName localizedFolderName,
                     std::optional<QString> trashURL, std::optional<QString> homeURL, SteadyNow now, QObject* parent)
    : QObject(parent), m_fs(std::move(fs)), m_machineName(std::move(machineName)),
      m_preferences(std::move(preferences)), m_recents(recents), m_settings(std::move(settings)),
      m_localizedFolderName(std::move(localizedFolderName)),
      m_trash(trashURL ? std::optional(FilePath::standardized(*trashURL)) : std::nullopt),
      m_home(homeURL ? std::optional(FilePath::standardized(*homeURL)) : std::nullopt), m_now(std::move(now))
{
    if (m_recents) {
        m_recents->setLimit(m_settings.validated().recentsLimit);
        connect(m_recents, &RecentsStore::recentsChanged, this, [this] {
            Q_EMIT recentsChanged();
            if (m_settings.showsRecentFiles || m_settings.showsRecentFolders)
                rebuildRoots();
        });
    }
    if (!m_preferences)
        return;
    m_writer = new PreferenceWriter(m_preferences, this);
    readRecord(favoritesKey, [this](const auto& bytes) { adoptFavorites(bytes); });
    readRecord(expansionKey, [this](const auto& bytes) { adoptExpansion(bytes); });
    readRecord(ConnectedPhones::key, [this](const auto& bytes) { adoptPhones(bytes); });
    m_observation = m_preferences->changes(this, [this](const QString& key) { announced(key); });
}

TreeModel::~TreeModel()
{
    if (m_rootsStop)
        m_rootsStop->request_stop();
    m_probesStop.request_stop();
}

void TreeModel::readRecord(const QString& key, std::function<void(const std::optional<QByteArray>&)> adopt)
{
    ++m_pendingReads;
    // The read is the first entry of the key's write chain, so that no write overtakes it.
    m_writer->write(key, [self = QPointer(this), key, adopt](PreferencesProviding& preferences) -> QFuture<bool> {
        auto promise = std::make_shared<QPromise<bool>>();
        promise->start();
        QFuture<bool> done = promise->future();
        const auto finish = [self, promise] {
            if (self && --self->m_pendingReads == 0)
                for (const auto& waiter : std::exchange(self->m_loadWaiters, {}))
                    waiter->finish();
            promise->addResult(true);
            promise->finish();
        };
        if (!self) {
            finish();
            return done;
        }
        whenFinished(preferences.data(key), self.data(),
                     [adopt, finish](const std::optional<std::optional<QByteArray>>& bytes) {
                         if (bytes)
                             adopt(*bytes);
                         finish();
                     });
        return done;
    });
}

QFuture<void> TreeModel::loaded()
{
    if (m_pendingReads == 0)
        return QtFuture::makeReadyFuture();
    auto waiter = std::make_shared<QPromise<void>>();
    waiter->start();
    m_loadWaiters.append(waiter);
    return waiter->future();
}

void TreeModel::adoptFavorites(const std::optional<QByteArray>& bytes)
{
    if (!bytes) {
        m_favoritesStored = false;
        return;
    }
    const QJsonDocument document = QJsonDocument::fromJson(*bytes);
    if (!document.isArray())
        return;
    QStringList favorites;
    for (const QJsonValue& value : document.array())
        if (value.isString() && value.toString().startsWith(u'/')
            && !favorites.contains(FilePath::standardized(value.toString())))
            favorites.append(FilePath::standardized(value.toString()));
    m_favoritesStored = true;
    setFavorites(std::move(favorites), false);
}

void TreeModel::adoptExpansion(const std::optional<QByteArray>& bytes)
{
    const QJsonDocument document = bytes ? QJsonDocument::fromJson(*bytes) : QJsonDocument();
    if (bytes && !document.isObject())
        return;
    QHash<QString, bool> expansion;
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it)
        if (it.value().isBool())
            expansion.insert(it.key(), it.value().toBool());
    m_expansion = std::move(expansion);
}

void TreeModel::adoptPhones(const std::optional<QByteArray>& bytes)
{
    QList<ConnectedPhone> phones;
    if (bytes) {
        const auto decoded = RecordCoding::decode<ConnectedPhones>(*bytes);
        if (!decoded)
            return;
        phones = decoded->phones;
    }
    if (phones == m_phones)
        return;
    // The tree shows phones by name only: a change of their free space leaves the roots as they are.
    const bool spaceOnly = ConnectedPhones{phones}.differsOnlyInSpace(ConnectedPhones{m_phones});
    m_phones = std::move(phones);
    Q_EMIT connectedPhonesChanged(m_phones);
    if (!spaceOnly)
        rebuildRoots();
}

void TreeModel::announced(const QString& key)
{
    if (key != favoritesKey && key != expansionKey && key != ConnectedPhones::key)
        return;
    // Own writes still on their way win; the next one replaces whatever is stored.
    if (m_writer->pendingCount(key) != 0)
        return;
    whenFinished(m_preferences->data(key), this, [this, key](const std::optional<std::optional<QByteArray>>& bytes) {
        if (!bytes || m_writer->pendingCount(key) != 0)
            return;
        if (key == favoritesKey)
            adoptFavorites(*bytes);
        else if (key == expansionKey)
            adoptExpansion(*bytes);
        else
            adoptPhones(*bytes);
    });
}

void TreeModel::setSettings(const ExplorerSettings& settings)
{
    const bool sectionsChanged = settings.showsRecentFiles != m_settings.showsRecentFiles
                                 || settings.showsRecentFolders != m_settings.showsRecentFolders;
    m_settings = settings;
    if (m_recents)
        m_recents->setLimit(m_settings.validated().recentsLimit);
    if (sectionsChanged)
        rebuildRoots();
}

void TreeModel::rememberExpansion(const QString& id, bool expanded)
{
    const auto it = m_expansion.constFind(id);
    if (it != m_expansion.constEnd() && *it == expanded)
        return;
    m_expansion.insert(id, expanded);
    if (!m_writer)
        return;
    QJsonObject object;
    for (auto e = m_expansion.cbegin(); e != m_expansion.cend(); ++e)
        object.insert(e.key(), e.value());
    const QByteArray bytes = QJsonDocument(object).toJson(QJsonDocument::Compact);
    m_writer->write(expansionKey, [bytes](PreferencesProviding& p) { return p.setData(bytes, expansionKey); });
}

// Roots

QFuture<QList<TreeNode::Ptr>> TreeModel::roots()
{
    if (m_roots)
        return QtFuture::makeReadyFuture(*m_roots);
    if (m_rootsLoad)
        return m_rootsLoad->future();
    auto promise = std::make_shared<QPromise<QList<TreeNode::Ptr>>>();
    promise->start();
    m_rootsLoad = promise;
    auto stop = std::make_shared<std::stop_source>();
    m_rootsStop = stop;
    const quint64 generation = m_generation;
    whenFinished(loaded(), this, [this, promise, stop, generation] {
        if (generation != m_generation)
            return;
        const bool wantsDefaults = !m_favoritesStored && m_home;
        const QString home = m_home.value_or(QString());
        auto job = QtConcurrent::run(&ioThreadPool(), [fs = m_fs, token = stop->get_token(), wantsDefaults, home] {
            Sources sources;
            sources.homes = fs->homeDirectories(token);
            sources.volumes = DriveReader::volumes(fs, DriveReader::limit, token).value_or(QList<FileEntry>());
            if (wantsDefaults) {
                QStringList defaults;
                for (const char* name : {"Desktop", "Documents", "Downloads"}) {
                    const QString path = FilePath::child(home, QString::fromLatin1(name));
                    if (const auto found = fs->entry(path, token); found && found->isDirectory)
                        defaults.append(path);
                }
                sources.defaultFavorites = defaults;
            }
            return sources;
        });
        whenFinished(job, this, [this, promise, generation](const std::optional<Sources>& sources) {
            if (generation != m_generation || !sources) {
                promise->finish();
                return;
            }
            if (sources->defaultFavorites && !m_favoritesStored && m_favorites != *sources->defaultFavorites)
                m_favorites = *sources->defaultFavorites;
            m_roots = build(*sources);
            for (const TreeNode::Ptr& header : std::as_const(*m_roots))
                probeSubfolders(header->children().value_or(QList<TreeNode::Ptr>()));
            m_rootsLoad.reset();
            m_rootsStop.reset();
            promise->addResult(*m_roots);
            promise->finish();
        });
    });
    return promise->future();
}

void TreeModel::rebuildRoots()
{
    // The nodes of the dropped roots are reused by id, so loaded folders stay loaded.
    if (m_roots) {
        std::function<void(const QList<TreeNode::Ptr>&)> keep = [&](const QList<TreeNode::Ptr>& nodes) {
            for (const TreeNode::Ptr& node : nodes)
                if (!node->isSectionHeader() && !node->id().isEmpty())
                    m_reusable.insert(node->id(), node);
        };
        for (const TreeNode::Ptr& header : *m_roots)
            keep(header->children().value_or(QList<TreeNode::Ptr>()));
    }
    const bool had = m_roots.has_value() || m_rootsLoad;
    ++m_generation;
    if (m_rootsStop)
        m_rootsStop->request_stop();
    if (m_rootsLoad)
        m_rootsLoad->finish();
    m_rootsLoad.reset();
    m_rootsStop.reset();
    m_roots.reset();
    if (had)
        Q_EMIT rootsChanged();
}

void TreeModel::invalidateRoots()
{
    rebuildRoots();
    m_reusable.clear();
}

TreeNode::Ptr TreeModel::reused(TreeNode::Ptr made)
{
    const auto it = m_reusable.constFind(made->id());
    if (it == m_reusable.constEnd())
        return made;
    TreeNode::Ptr node = *it;
    node->setTitle(made->title());
    node->setHidden(made->isHidden());
    return node;
}

QList<TreeNode::Ptr> TreeModel::build(const Sources& sources)
{
    QList<TreeNode::Ptr> roots;
    const auto section = [&](TreeSection s, QList<TreeNode::Ptr> children, bool evenEmpty) {
        if (children.isEmpty() && !evenEmpty)
            return;
        auto header = std::make_shared<TreeNode>(std::nullopt, headerTitleKey(s), s, true, false, QString(), true);
        header->setChildren(std::move(children));
        header->setLoaded(true);
        roots.append(header);
    };
    const auto node = [&](TreeSection s, const QString& path, const QString& title, bool hidden = false,
                          const QString& origin = {}) {
        return reused(std::make_shared<TreeNode>(FilePath::normalize(path), title, s, false, hidden, origin));
    };

    QList<TreeNode::Ptr> favorites;
    for (const QString& path : std::as_const(m_favorites))
        favorites.append(node(TreeSection::favorites, path, displayTitle(path)));
    section(TreeSection::favorites, favorites, true);

    QList<TreeNode::Ptr> locations;
    auto machine = std::make_shared<TreeNode>(std::nullopt, m_machineName, TreeSection::locations);
    machine->setId(QString::fromLatin1(TreeNode::machineIdentity));
    machine->setLeaf(true);
    locations.append(reused(machine));
    for (const FileEntry& home : sources.homes)
        locations.append(node(TreeSection::locations, home.id, displayTitle(home.id)));
    if (m_trash) {
        auto trash =
            std::make_shared<TreeNode>(*m_trash, kTrashTitleKey, TreeSection::locations, false, false, QString(), true);
        locations.append(reused(trash));
    }
    section(TreeSection::locations, locations, false);

    QList<TreeNode::Ptr> volumes;
    for (const FileEntry& volume : sources.volumes)
        volumes.append(
            node(TreeSection::volumes, volume.id, volume.displayName.isEmpty() ? volume.name : volume.displayName));
    section(TreeSection::volumes, volumes, false);

    QList<TreeNode::Ptr> devices;
    for (const ConnectedPhone& phone : std::as_const(m_phones)) {
        if (!phone.url.isLocalFile())
            continue;
        const QString folder = FilePath::standardized(phone.url.toLocalFile());
        devices.append(node(TreeSection::devices, folder, phone.name, false, folder));
    }
    section(TreeSection::devices, devices, false);

    if (m_recents && m_settings.showsRecentFiles) {
        QList<TreeNode::Ptr> files;
        for (const QString& path : m_recents->files()) {
            TreeNode::Ptr file = node(TreeSection::recentFiles, path, treeModelLastComponent(path));
            file->setLeaf(true);
            files.append(file);
        }
        section(TreeSection::recentFiles, files, false);
    }
    if (m_recents && m_settings.showsRecentFolders) {
        QList<TreeNode::Ptr> folders;
        for (const QString& path : m_recents->folders())
            folders.append(node(TreeSection::recentFolders, path, displayTitle(path)));
        section(TreeSection::recentFolders, folders, false);
    }
    m_reusable.clear();
    return roots;
}

TreeNode::Ptr TreeModel::machineNode(const QList<TreeNode::Ptr>& roots)
{
    for (const TreeNode::Ptr& header : roots) {
        if (!header->isSectionHeader() || header->section() != TreeSection::locations)
            continue;
        for (const TreeNode::Ptr& child : header->children().value_or(QList<TreeNode::Ptr>()))
            if (child->id() == QLatin1StringView(TreeNode::machineIdentity))
                return child;
    }
    return nullptr;
}

// Children

TreeModel::Listing TreeModel::read(const FileSystemService& fs, const QString& path, SteadyClock::time_point at,
                                   std::stop_token stop)
{
    Listing listing{at, std::nullopt, std::nullopt};
    auto entries = fs.contents(path, stop);
    if (entries)
        listing.entries = std::move(*entries);
    else
        listing.error = errorOf(entries.error()).value_or(FileSystemError::notFound);
    return listing;
}

void TreeModel::apply(const TreeNode::Ptr& node, const Listing& listing)
{
    node->setLoaded(true);
    node->setLastError(listing.error);
    if (!listing.entries) {
        node->setChildren({});
        return;
    }
    QHash<QString, TreeNode::Ptr> existing;
    for (const TreeNode::Ptr& child : node->children().value_or(QList<TreeNode::Ptr>()))
        existing.insert(child->id(), child);
    const QList<FileEntry> shown = DirectoryListing::folders(DirectoryListing::apply(
        *listing.entries, m_settings.filter, ListingSortOrder(), DirectoryListing::SystemFilterScope::entry));
    QList<TreeNode::Ptr> children;
    for (const FileEntry& entry : shown) {
        const QString title =
            m_localizedFolderName ? m_localizedFolderName(entry.id).value_or(entry.displayName) : entry.displayName;
        auto made = std::make_shared<TreeNode>(entry.id, title.isEmpty() ? entry.name : title, node->section(), false,
                                               entry.isHidden, node->origin());
        const auto same = existing.constFind(made->id());
        if (same == existing.constEnd()) {
            children.append(made);
            continue;
        }
        (*same)->setTitle(made->title());
        (*same)->setHidden(made->isHidden());
        children.append(*same);
    }
    node->setChildren(children);
    probeSubfolders(children);
}

void TreeModel::probeSubfolders(const QList<TreeNode::Ptr>& nodes, bool again)
{
    QList<std::weak_ptr<TreeNode>> asked;
    QStringList paths;
    for (const TreeNode::Ptr& node : nodes) {
        // A phone's folders are read over its cable: only opening a row reads them.
        if (!node || !node->url() || node->isSectionHeader() || node->isSpacer() || node->isLeaf() || node->isLoaded()
            || (node->subfolders() && !again) || node->section() == TreeSection::devices
            || PhoneLocation::isInsidePhone(*node->url()))
            continue;
        asked.append(node);
        paths.append(*node->url());
    }
    if (paths.isEmpty())
        return;
    // One job for the rows that appeared together; a folder that cannot be looked into keeps its arrow.
    auto job = QtConcurrent::run(&ioThreadPool(), [fs = m_fs, paths, stop = m_probesStop.get_token()] {
        QList<std::optional<Subfolders>> found;
        found.reserve(paths.size());
        for (const QString& path : paths) {
            if (stop.stop_requested())
                break;
            const auto answer = fs->subfolders(path, stop);
            found.append(answer ? std::optional(*answer) : std::nullopt);
        }
        return found;
    });
    whenFinished(job, this, [this, asked](const std::optional<QList<std::optional<Subfolders>>>& found) {
        if (!found)
            return;
        QList<TreeNode::Ptr> changed;
        for (qsizetype i = 0; i < asked.size() && i < found->size(); ++i) {
            const TreeNode::Ptr node = asked.at(i).lock();
            // Read meanwhile: its children say more than the look did.
            if (!node || node->isLoaded() || !found->at(i) || node->subfolders() == found->at(i))
                continue;
            node->setSubfolders(found->at(i));
            changed.append(node);
        }
        if (!changed.isEmpty())
            Q_EMIT subfoldersFound(changed);
    });
}

QFuture<void> TreeModel::loadChildren(const TreeNode::Ptr& node)
{
    if (!node)
        return QtFuture::makeReadyFuture();
    if (!node->url() || node->isSectionHeader() || node->isLeaf()) {
        if (!node->children())
            node->setChildren({});
        node->setLoaded(true);
        return QtFuture::makeReadyFuture();
    }
    const QString path = *node->url();
    const SteadyClock::time_point now = m_now();
    const auto cached = m_listings.constFind(path);
    if (cached != m_listings.constEnd() && now - cached->readAt < listingReuse) {
        apply(node, *cached);
        return QtFuture::makeReadyFuture();
    }
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    auto job = QtConcurrent::run(&ioThreadPool(), [fs = m_fs, path, now] { return read(*fs, path, now, {}); });
    whenFinished(job, this, [this, node, path, promise](const std::optional<Listing>& listing) {
        if (listing) {
            m_listings.insert(path, *listing);
            apply(node, *listing);
        }
        promise->finish();
    });
    return promise->future();
}

std::optional<QStringList> TreeModel::namesRead(const QString& path) const
{
    const QString wanted = FilePath::normalize(path);
    for (auto it = m_listings.cbegin(); it != m_listings.cend(); ++it) {
        if (!it->entries || FilePath::normalize(it.key()) != wanted)
            continue;
        QStringList names;
        names.reserve(it->entries->size());
        for (const FileEntry& entry : *it->entries)
            names.append(entry.name);
        return names;
    }
    return std::nullopt;
}

QList<TreeNode::Ptr> TreeModel::nodesShowing(const QString& path, bool deep) const
{
    QList<TreeNode::Ptr> found;
    if (!m_roots)
        return found;
    const QString wanted = FilePath::normalize(path);
    std::function<void(const TreeNode::Ptr&, bool)> visit = [&](const TreeNode::Ptr& node, bool inside) {
        const bool shows = node->url() && FilePath::normalize(*node->url()) == wanted;
        const bool taken = node->isLoaded() && !node->isSectionHeader() && node->url() && (shows || inside);
        if (taken && !found.contains(node))
            found.append(node);
        for (const TreeNode::Ptr& child : node->children().value_or(QList<TreeNode::Ptr>()))
            visit(child, deep && taken);
    };
    for (const TreeNode::Ptr& root : *m_roots)
        visit(root, false);
    return found;
}

void TreeModel::lookAgainInto(const QList<TreeNode::Ptr>& nodes)
{
    probeSubfolders(nodes, true);
}

void TreeModel::lookAgainInto(const QString& path)
{
    if (!m_roots)
        return;
    const QString wanted = FilePath::normalize(path);
    QList<TreeNode::Ptr> unread;
    std::function<void(const TreeNode::Ptr&)> visit = [&](const TreeNode::Ptr& node) {
        if (!node->isLoaded() && node->subfolders() && node->url() && FilePath::normalize(*node->url()) == wanted) {
            node->setSubfolders(std::nullopt);
            unread.append(node);
        }
        for (const TreeNode::Ptr& child : node->children().value_or(QList<TreeNode::Ptr>()))
            visit(child);
    };
    for (const TreeNode::Ptr& root : std::as_const(*m_roots))
        visit(root);
    probeSubfolders(unread);
}

QFuture<QList<TreeNode::Ptr>> TreeModel::reloadChildren(const QString& path, bool deep)
{
    // A folder changed that no row has read: what it holds is looked at again.
    lookAgainInto(path);
    const QList<TreeNode::Ptr> nodes = nodesShowing(path, deep);
    if (nodes.isEmpty())
        return QtFuture::makeReadyFuture(QList<TreeNode::Ptr>());
    QStringList paths;
    for (const TreeNode::Ptr& node : nodes)
        if (!paths.contains(*node->url()))
            paths.append(*node->url());
    auto promise = std::make_shared<QPromise<QList<TreeNode::Ptr>>>();
    promise->start();
    const SteadyClock::time_point now = m_now();
    auto job = QtConcurrent::run(&ioThreadPool(), [fs = m_fs, paths, now] {
        QHash<QString, Listing> listings;
        for (const QString& p : paths)
            listings.insert(p, read(*fs, p, now, {}));
        return listings;
    });
    whenFinished(job, this, [this, nodes, promise](const std::optional<QHash<QString, Listing>>& listings) {
        QList<TreeNode::Ptr> reread;
        if (listings) {
            for (auto it = listings->cbegin(); it != listings->cend(); ++it)
                m_listings.insert(it.key(), it.value());
            for (const TreeNode::Ptr& node : nodes) {
                const auto listing = listings->constFind(*node->url());
                if (listing == listings->constEnd())
                    continue;
                apply(node, *listing);
                reread.append(node);
            }
        }
        promise->addResult(reread);
        promise->finish();
    });
    return promise->future();
}

QStringList TreeModel::loadedFolderURLs() const
{
    QStringList urls;
    if (!m_roots)
        return urls;
    std::function<void(const TreeNode::Ptr&)> visit = [&](const TreeNode::Ptr& node) {
        if (node->isLoaded() && !node->isSectionHeader() && !node->isLeaf() && node->url()
            && !urls.contains(*node->url()))
            urls.append(*node->url());
        for (const TreeNode::Ptr& child : node->children().value_or(QList<TreeNode::Ptr>()))
            visit(child);
    };
    for (const TreeNode::Ptr& root : *m_roots)
        visit(root);
    return urls;
}

// Favorites

std::optional<int> TreeModel::indexOfFavorite(const QString& path) const
{
    const qsizetype index = m_favorites.indexOf(FilePath::standardized(path));
    return index < 0 ? std::nullopt : std::optional(int(index));
}

void TreeModel::addFavorite(const QString& path)
{
    if (!path.startsWith(u'/') || indexOfFavorite(path))
        return;
    setFavorites(m_favorites + QStringList{FilePath::standardized(path)}, true);
}

void TreeModel::moveFavorite(int from, int to)
{
    if (from == to || from < 0 || to < 0 || from >= m_favorites.size() || to >= m_favorites.size())
        return;
    QStringList next = m_favorites;
    next.move(from, to);
    setFavorites(std::move(next), true);
}

void TreeModel::removeFavorite(const QString& path)
{
    const auto index = indexOfFavorite(path);
    if (!index)
        return;
    QStringList next = m_favorites;
    next.removeAt(*index);
    setFavorites(std::move(next), true);
}

void TreeModel::setFavorites(QStringList favorites, bool store)
{
    if (store && m_writer) {
        m_favoritesStored = true;
        const QByteArray bytes = QJsonDocument(QJsonArray::fromStringList(favorites)).toJson(QJsonDocument::Compact);
        m_writer->write(favoritesKey, [bytes](PreferencesProviding& p) { return p.setData(bytes, favoritesKey); });
    }
    if (favorites == m_favorites)
        return;
    m_favorites = std::move(favorites);
    Q_EMIT favoritesChanged(m_favorites);
    rebuildRoots();
}

QFuture<void> TreeModel::favoritesSettled()
{
    return m_writer ? m_writer->flush() : QtFuture::makeReadyFuture();
}

QString TreeModel::displayTitle(const QString& path) const
{
    if (m_localizedFolderName)
        if (auto name = m_localizedFolderName(FilePath::standardized(path)); name && !name->isEmpty())
            return *name;
    return treeModelLastComponent(path);
}

}  // namespace qv::explorer

#include "moc_TreeModel.cpp"
