// The file-system layer's catalogue: nodes made from the phone's items, folder listings and the working set's
// changes.
#include <cerrno>

#include <QDir>

#include "HandsetProvider/AgentChannel.h"
#include "HandsetProvider/FuseDomainState.h"
#include "HandsetProvider/FuseOperations.h"
#include "HandsetProvider/HandsetProviderLog.h"

namespace qv::handsetprovider {

namespace {

struct timespec timeOf(const std::optional<qv::WallClock::time_point>& point, const struct timespec& fallback)
{
    if (!point)
        return fallback;
    const auto since = std::chrono::duration_cast<std::chrono::nanoseconds>(point->time_since_epoch()).count();
    struct timespec t {};
    t.tv_sec = time_t(since / 1'000'000'000);
    t.tv_nsec = long(since % 1'000'000'000);
    if (t.tv_nsec < 0) {
        t.tv_nsec += 1'000'000'000;
        --t.tv_sec;
    }
    return t;
}

}  // namespace

// ---- nodes

fuse_ino_t FuseDomain::State::inodeOf(const QString& identifier)
{
    if (identifier == Containers::root())
        return kRoot;
    if (identifier.size() > 1 && identifier.size() < 16 && identifier.startsWith(u'o')) {
        bool ok = false;
        const qulonglong n = QStringView(identifier).mid(1).toULongLong(&ok, 10);
        if (ok && n < (qulonglong(1) << 48) && QStringView(identifier).mid(1) == QString::number(n))
            return fuse_ino_t(n + 1);
    }
    return 0;
}

fuse_ino_t FuseDomain::State::nodeFor(const PhoneItem& item, fuse_ino_t parent, const QByteArray& name)
{
    fuse_ino_t ino = inodeOf(item.itemIdentifier());
    if (ino == 0) {
        for (const auto& [number, node] : nodes) {
            if (node.id == item.itemIdentifier() && number >= kFirstTemporary)
                ino = number;
        }
        if (ino == 0)
            ino = nextTemporary++;
    }
    FuseNode& node = nodes[ino];
    node.id = item.itemIdentifier();
    node.parent = parent;
    node.name = name;
    node.folder = item.contentType() == u"inode/directory";
    node.item = item;
    return ino;
}

struct stat FuseDomain::State::attrLocked(fuse_ino_t ino) const
{
    struct stat st {};
    st.st_ino = ino;
    st.st_uid = uid;
    st.st_gid = gid;
    st.st_blksize = 4096;
    st.st_atim = st.st_mtim = st.st_ctim = mounted;
    const auto it = nodes.find(ino);
    if (it == nodes.end())
        return st;
    const FuseNode& node = it->second;
    const quint32 caps = capabilitiesLocked(ino);
    const bool readable = caps & ItemCapabilities::reading;
    const bool writable = (caps & ItemCapabilities::writing) && !options.readOnly;
    if (node.folder) {
        st.st_mode = S_IFDIR | (readable ? 0555 : 0) | (writable ? 0200 : 0);
        st.st_nlink = 2;
    } else {
        st.st_mode = S_IFREG | (readable ? 0444 : 0) | (writable ? 0200 : 0);
        st.st_nlink = 1;
    }
    if (node.item) {
        st.st_size = node.item->documentSize().value_or(0);
        st.st_mtim = timeOf(node.item->contentModificationDate(), mounted);
        st.st_ctim = st.st_atim = st.st_mtim;
    }
    struct stat staged {};
    if (!node.staged.isEmpty() && ::stat(native(node.staged).constData(), &staged) == 0) {
        st.st_size = staged.st_size;
        st.st_mtim = st.st_ctim = st.st_atim = staged.st_mtim;
    }
    st.st_blocks = (st.st_size + 511) / 512;
    return st;
}

quint32 FuseDomain::State::capabilitiesLocked(fuse_ino_t ino) const
{
    if (ino == kRoot)
        return ItemCapabilities::reading;
    const auto it = nodes.find(ino);
    if (it == nodes.end())
        return 0;
    if (it->second.item)
        return it->second.item->capabilities();
    // A file made here and not yet on the phone: everything its owner may do to a file.
    if (it->second.id.isEmpty())
        return ItemCapabilities::reading | ItemCapabilities::writing | ItemCapabilities::renaming
               | ItemCapabilities::reparenting | ItemCapabilities::deleting;
    return 0;
}

QString FuseDomain::State::relativePathLocked(fuse_ino_t ino) const
{
    QStringList parts;
    for (int depth = 0; ino != kRoot && depth < 4096; ++depth) {
        const auto it = nodes.find(ino);
        if (it == nodes.end())
            break;
        parts.prepend(FileNameCodec::decode(it->second.name));
        ino = it->second.parent;
    }
    return parts.join(u'/');
}

UploadState FuseDomain::State::uploadStateLocked(fuse_ino_t ino) const
{
    const auto it = nodes.find(ino);
    if (it == nodes.end())
        return UploadState::done;
    if (!it->second.folder)
        return it->second.staged.isEmpty() ? UploadState::done : it->second.upload;
    UploadState worst = UploadState::done;
    for (const auto& [number, node] : nodes) {
        if (node.staged.isEmpty() || node.upload == UploadState::done)
            continue;
        fuse_ino_t up = node.parent;
        for (int depth = 0; depth < 4096; ++depth) {
            if (up == ino) {
                if (node.upload == UploadState::failed)
                    return UploadState::failed;
                worst = UploadState::pending;
                break;
            }
            if (up == kRoot)
                break;
            const auto parent = nodes.find(up);
            if (parent == nodes.end())
                break;
            up = parent->second.parent;
        }
    }
    return worst;
}

void FuseDomain::State::forgetLocked(fuse_ino_t ino, quint64 count)
{
    const auto it = nodes.find(ino);
    if (it == nodes.end() || ino == kRoot)
        return;
    FuseNode& node = it->second;
    node.lookups = count >= node.lookups ? 0 : node.lookups - count;
    if (node.lookups == 0 && node.opens == 0 && node.staged.isEmpty() && !node.uploading)
        nodes.erase(it);
}

// ---- listings

namespace {

class ListingObserver final : public EnumerationObserver {
public:
    explicit ListingObserver(std::function<void(std::optional<std::vector<PhoneItem>>, std::optional<int>)> done)
        : m_done(std::move(done))
    {
    }
    void didEnumerate(std::vector<PhoneItem> items) override
    {
        for (PhoneItem& item : items)
            m_items.push_back(std::move(item));
    }
    void finishEnumerating(std::optional<QByteArray>) override { m_done(std::move(m_items), std::nullopt); }
    void finishEnumeratingWithError(ProviderError error) override { m_done(std::nullopt, errnoOf(error)); }

private:
    std::function<void(std::optional<std::vector<PhoneItem>>, std::optional<int>)> m_done;
    std::vector<PhoneItem> m_items;
};

}  // namespace

void FuseDomain::State::withListing(fuse_ino_t folder, std::function<void(std::optional<int>)> done)
{
    QString identifier;
    bool fresh = false;
    bool first = false;
    {
        const std::lock_guard lock(mutex);
        const auto listing = listings.find(folder);
        fresh = listing != listings.end() && !listing->second.stale
                && std::chrono::steady_clock::now() - listing->second.fetched < std::chrono::milliseconds(1000);
        if (!fresh) {
            const auto node = nodes.find(folder);
            if (node != nodes.end())
                identifier = node->second.id;
            auto& waiters = listingWaiters[folder];
            waiters.push_back(std::move(done));
            first = waiters.size() == 1;
        }
    }
    if (fresh)
        return done(std::nullopt);
    if (!first)
        return;
    quint64 expiriesBefore = 0;
    {
        const std::lock_guard lock(mutex);
        expiriesBefore = expiries;
    }
    const auto finish = [weak = weak_from_this(), folder, expiriesBefore](std::optional<std::vector<PhoneItem>> items,
                                                                          std::optional<int> error) {
        const auto self = weak.lock();
        if (!self)
            return;
        // A listing asked for before the catalogue changed serves the requests that waited for it, no later ones.
        if (items) {
            bool outdated = false;
            {
                const std::lock_guard lock(self->mutex);
                outdated = self->expiries != expiriesBefore;
            }
            self->storeListing(folder, *items, outdated);
        }
        std::vector<std::function<void(std::optional<int>)>> waiters;
        {
            const std::lock_guard lock(self->mutex);
            waiters = std::move(self->listingWaiters[folder]);
            self->listingWaiters.erase(folder);
        }
        for (auto& waiter : waiters)
            waiter(items ? std::nullopt : std::optional<int>(error.value_or(EIO)));
    };
    // A file made here and not yet named by the agent lists nothing.
    if (identifier.isEmpty())
        return finish(std::nullopt, ENOENT);
    auto enumerator = extension->enumerator(identifier);
    if (!enumerator) {
        finish(std::nullopt, errnoOf(enumerator.error()));
        return;
    }
    if (folder == kRoot)
        (*enumerator)->reportRootErrors();
    (*enumerator)->enumerateItems(std::make_shared<ListingObserver>(finish), QByteArray());
}

void FuseDomain::State::storeListing(fuse_ino_t folder, const std::vector<PhoneItem>& items, bool stale)
{
    std::vector<FuseNames::Named> named;
    named.reserve(items.size());
    for (const PhoneItem& item : items)
        named.push_back({item.filename(), item.itemIdentifier()});
    const std::vector<QByteArray> names = FuseNames::entries(named);
    const std::lock_guard lock(mutex);
    FuseListing listing;
    listing.fetched = std::chrono::steady_clock::now();
    listing.stale = stale;
    QSet<QByteArray> taken;
    for (size_t i = 0; i < items.size(); ++i) {
        const fuse_ino_t ino = inodeOf(items[i].itemIdentifier());
        if (ino != 0 && nodes.contains(ino)) {
            FuseNode& node = nodes[ino];
            node.item = items[i];
            node.parent = folder;
            node.name = names[i];
            node.folder = items[i].contentType() == u"inode/directory";
        }
        listing.entries.push_back(FuseEntry{names[i], ino, items[i]});
        taken.insert(names[i]);
    }
    // Nodes of items that are not (yet, or any more) on the phone: the staged files made here.
    for (auto& [number, node] : nodes) {
        if (node.parent == folder && number != kRoot && !node.staged.isEmpty() && node.id.isEmpty()
            && !taken.contains(node.name)) {
            listing.entries.push_back(FuseEntry{node.name, number, std::nullopt});
            taken.insert(node.name);
        }
    }
    // Items of identifiers outside "oN" are given nodes now, so that the entry always names one.
    for (size_t i = 0; i < items.size(); ++i) {
        if (listing.entries[i].ino == 0)
            listing.entries[i].ino = nodeFor(items[i], folder, names[i]);
    }
    listing.byName.reserve(qsizetype(listing.entries.size()));
    for (size_t i = 0; i < listing.entries.size(); ++i)
        listing.byName.insert(listing.entries[i].name, qsizetype(i));
    listings[folder] = std::move(listing);
}

void FuseDomain::State::staleListingLocked(fuse_ino_t folder)
{
    const auto it = listings.find(folder);
    if (it != listings.end())
        it->second.stale = true;
}

void FuseDomain::State::withItem(fuse_ino_t ino, std::function<void(std::optional<int>)> done)
{
    QString identifier;
    std::optional<int> now;
    {
        const std::lock_guard lock(mutex);
        const auto it = nodes.find(ino);
        if (it == nodes.end())
            now = ENOENT;
        else if (ino == kRoot || it->second.item || it->second.id.isEmpty())
            now = 0;
        else
            identifier = it->second.id;
    }
    if (now)
        return done(*now == 0 ? std::nullopt : now);
    extension->item(identifier, [weak = weak_from_this(), ino, done = std::move(done)](
                                    std::optional<PhoneItem> item, std::optional<ProviderError> error) {
        const auto self = weak.lock();
        if (!self)
            return;
        if (!item)
            return done(errnoOf(error.value_or(ProviderError{})));
        {
            const std::lock_guard lock(self->mutex);
            const auto it = self->nodes.find(ino);
            if (it != self->nodes.end())
                it->second.item = std::move(item);
        }
        done(std::nullopt);
    });
}

void FuseDomain::State::afterUpload(fuse_ino_t ino, std::function<void()> task)
{
    {
        const std::lock_guard lock(mutex);
        const auto it = nodes.find(ino);
        if (it != nodes.end() && it->second.uploading) {
            it->second.afterUpload.push_back(std::move(task));
            return;
        }
    }
    task();
}

void FuseDomain::State::invalidateFolder(fuse_ino_t folder)
{
    {
        const std::lock_guard lock(mutex);
        staleListingLocked(folder);
    }
    notifier.post([weak = weak_from_this(), folder] {
        if (const auto self = weak.lock(); self && self->session)
            fuse_lowlevel_notify_inval_inode(self->session, folder, 0, 0);
    });
}

// ---- catalogue changes

namespace {

class ChangesObserver final : public ChangeObserver {
public:
    explicit ChangesObserver(std::function<void(bool expired)> done) : m_done(std::move(done)) {}
    void finishEnumeratingChanges(QByteArray, bool) override { m_done(false); }
    void finishEnumeratingWithError(ProviderError error) override
    {
        m_done(error.error.code == FileProviderErrors::syncAnchorExpired);
    }

private:
    std::function<void(bool)> m_done;
};

}  // namespace

void FuseDomain::State::fetchAnchor()
{
    extension->anchors()->fetch(options.serial, *options.client,
                                [weak = weak_from_this()](std::optional<QByteArray> fetched, auto) {
                                    const auto self = weak.lock();
                                    if (!self || !fetched)
                                        return;
                                    const std::lock_guard lock(self->mutex);
                                    self->anchor = fetched;
                                });
}

void FuseDomain::State::workingSetChanged()
{
    std::optional<QByteArray> last;
    {
        const std::lock_guard lock(mutex);
        last = anchor;
    }
    if (!last) {
        expireAll();
        fetchAnchor();
        return;
    }
    auto enumerator = extension->enumerator(Containers::workingSet());
    if (!enumerator)
        return;
    (*enumerator)
        ->enumerateChanges(std::make_shared<ChangesObserver>([weak = weak_from_this()](bool expired) {
                               const auto self = weak.lock();
                               if (!self || !expired)
                                   return;
                               self->expireAll();
                               self->fetchAnchor();
                           }),
                           *last);
}

void FuseDomain::State::expireAll()
{
    std::vector<fuse_ino_t> known;
    std::vector<std::pair<fuse_ino_t, QByteArray>> entries;
    {
        const std::lock_guard lock(mutex);
        for (const auto& [folder, listing] : listings) {
            for (const FuseEntry& entry : listing.entries)
                entries.emplace_back(folder, entry.name);
        }
        for (auto& [folder, listing] : listings)
            listing.stale = true;
        for (auto& [ino, node] : nodes) {
            known.push_back(ino);
            if (!node.uploading && node.opens == 0 && ino != kRoot)
                node.item.reset();
        }
        ++expiries;
    }
    qCInfo(HandsetProviderLog::log, "âncora expirou; listas e atributos relidos");
    notifier.post([weak = weak_from_this(), known = std::move(known), entries = std::move(entries)] {
        const auto self = weak.lock();
        if (!self || !self->session)
            return;
        for (const auto& [folder, name] : entries)
            fuse_lowlevel_notify_inval_entry(self->session, folder, name.constData(), size_t(name.size()));
        for (const fuse_ino_t ino : known)
            fuse_lowlevel_notify_inval_inode(self->session, ino, 0, 0);
    });
}

// ---- paths of the mount

namespace {

// One name after another from the root, each through the kernel's own look-up.
void resolveFrom(const std::shared_ptr<FuseDomain::State>& s, fuse_ino_t folder, QList<QByteArray> names,
                 std::function<void(std::optional<QString>, int)> done)
{
    if (names.isEmpty()) {
        QString identifier;
        {
            const std::lock_guard lock(s->mutex);
            const auto node = s->nodes.find(folder);
            if (node != s->nodes.end())
                identifier = node->second.id;
        }
        // A file staged here and never sent has no identifier on the phone.
        if (identifier.isEmpty())
            return done(std::nullopt, ENOENT);
        return done(identifier, 0);
    }
    const QByteArray name = names.takeFirst();
    fuseops::lookupChild(
        *s, folder, name,
        [s, names = std::move(names), done = std::move(done)](fuse_ino_t ino, std::optional<int> error) mutable {
            if (error)
                return done(std::nullopt, *error);
            resolveFrom(s, ino, std::move(names), std::move(done));
        });
}

}  // namespace

void FuseDomain::setBusName(const QString& name)
{
    const std::lock_guard lock(m_state->mutex);
    m_state->busName = name;
}

void FuseDomain::resolve(const QString& relative, std::function<void(std::optional<QString>, int)> done)
{
    QList<QByteArray> names;
    for (const QByteArray& name : native(relative).split('/')) {
        if (name.isEmpty())
            continue;
        // Only names the mount shows: nothing climbs out of a folder.
        if (name == "." || name == "..")
            return done(std::nullopt, ENOENT);
        names.push_back(name);
    }
    resolveFrom(m_state, State::kRoot, std::move(names), std::move(done));
}

PhonesProviderExtension& FuseDomain::extension()
{
    return *m_state->extension;
}

}  // namespace qv::handsetprovider
