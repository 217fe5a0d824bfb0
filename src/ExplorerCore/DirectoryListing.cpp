#include "ExplorerCore/DirectoryListing.h"

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <optional>
#include <system_error>
#include <thread>

#include <QCollator>
#include <QSet>

#include "ExplorerCore/FilePath.h"
#include "QuorvelleCore/Foundation/FreshPages.h"
#include "QuorvelleCore/Foundation/NameCollator.h"

namespace qv::explorer {

namespace {

const QSet<QString>& systemRoots()
{
    static const QSet<QString> roots{
        u"bin"_qs,    u"boot"_qs,       u"dev"_qs, u"etc"_qs,  u"lib"_qs,  u"lib32"_qs, u"lib64"_qs,
        u"libx32"_qs, u"lost+found"_qs, u"opt"_qs, u"proc"_qs, u"root"_qs, u"run"_qs,   u"sbin"_qs,
        u"snap"_qs,   u"srv"_qs,        u"sys"_qs, u"usr"_qs,  u"var"_qs,
    };
    return roots;
}

bool isSystemRoot(QStringView name)
{
    const QSet<QString>& roots = systemRoots();
    return std::any_of(roots.begin(), roots.end(), [name](const QString& root) { return root == name; });
}

// Whether an absolute path has no empty, "." or ".." segment, a trailing slash aside: the standard form of itself.
bool isPlainAbsolute(QStringView path)
{
    qsizetype start = 1;
    while (start <= path.size()) {
        qsizetype end = path.indexOf(u'/', start);
        if (end < 0)
            end = path.size();
        const QStringView segment = path.sliced(start, end - start);
        if ((segment.isEmpty() && end != path.size()) || segment == u"." || segment == u"..")
            return false;
        start = end + 1;
    }
    return true;
}

const QSet<QString>& metadataNames()
{
    static const QSet<QString> names{u".DS_Store"_qs,       u".localized"_qs, u"Icon\r"_qs,         u".fseventsd"_qs,
                                     u".Spotlight-V100"_qs, u".Trashes"_qs,   u".TemporaryItems"_qs};
    return names;
}

// Listings this big are keyed and sorted by several threads at once.
constexpr size_t kParallelItems = 4096;
constexpr size_t kPresentationThreads = 4;
// Blocks this big have their pages faulted in by several threads before they are filled.
constexpr size_t kFreshPagesFrom = size_t(4) << 20;

QCollator& collator()
{
    return nameCollator();
}

bool isFolder(const FileEntry& e)
{
    return e.isDirectory && !e.isPackage;
}

// A listed entry with its collation keys, made once per sort.
struct Item {
    const FileEntry* entry;
    // Always made before the sort; optional only since a key cannot be made empty.
    std::optional<QCollatorSortKey> name;
    std::optional<QCollatorSortKey> kind;
};

template <class T>
std::optional<bool> byDirection(const std::optional<T>& a, const std::optional<T>& b, bool ascending)
{
    if (a && !b)
        return true;
    if (!a && b)
        return false;
    if (!a || *a == *b)
        return std::nullopt;
    return ascending ? *a < *b : *a > *b;
}

std::optional<bool> byKey(int order, bool ascending)
{
    if (order == 0)
        return std::nullopt;
    return ascending ? order < 0 : order > 0;
}

}  // namespace

int DirectoryListing::compareNames(const QString& a, const QString& b)
{
    return collator().compare(a, b);
}

bool DirectoryListing::isSystemPath(const QString& path)
{
    if (!path.startsWith(u'/'))
        return false;
    // Asked for every entry of a listing: a path that is its own standard form is read where it lies.
    if (isPlainAbsolute(path)) {
        const qsizetype end = path.indexOf(u'/', 1);
        const QStringView first = QStringView(path).sliced(1, (end < 0 ? path.size() : end) - 1);
        return !first.isEmpty() && isSystemRoot(first);
    }
    const QString standardized = FilePath::standardized(path);
    const qsizetype end = standardized.indexOf(u'/', 1);
    const QString first = standardized.mid(1, end < 0 ? -1 : end - 1);
    return !first.isEmpty() && systemRoots().contains(first);
}

bool DirectoryListing::isSystemEntry(const QString& path)
{
    if (!isSystemPath(path))
        return false;
    const auto parent = FilePath::parent(FilePath::standardized(path));
    return !parent || !isSystemPath(*parent);
}

bool DirectoryListing::isSystemMetadata(const QString& name)
{
    return metadataNames().contains(name) || name.startsWith(u"._");
}

bool DirectoryListing::isEmptyForUser(const QList<FileEntry>& entries)
{
    return std::all_of(entries.begin(), entries.end(), [](const FileEntry& e) { return isSystemMetadata(e.name); });
}

QString DirectoryListing::kindKey(const FileEntry& entry)
{
    if (isFolder(entry))
        return QStringLiteral("\u0001folder");
    if (entry.contentType)
        return *entry.contentType;
    if (entry.isAlias)
        return QStringLiteral("\u0001alias");
    return QStringLiteral("\u0001file");
}

namespace {

// Runs `work(from, to, ownThread)` over `count` items cut into `threads` runs, the first on the calling thread and
// each other on a thread of its own, and returns once all are done.
template <class Work>
void presentationRuns(size_t count, size_t threads, const Work& work)
{
    const size_t run = (count + threads - 1) / threads;
    std::vector<std::jthread> helpers;
    for (size_t t = 1; t < threads; ++t) {
        const size_t from = std::min(count, t * run);
        const size_t to = std::min(count, (t + 1) * run);
        try {
            helpers.emplace_back(work, from, to, true);
        } catch (const std::system_error&) {
            // No thread to be had: this one does the run too.
            work(from, to, false);
        }
    }
    work(0, std::min(count, run), false);
}

DirectoryListing::KindFunction kindFromTable(const QHash<QString, QString>& kinds)
{
    return [&kinds](const FileEntry& e) {
        if (const auto it = kinds.constFind(DirectoryListing::kindKey(e)); it != kinds.constEnd())
            return *it;
        return e.contentType.value_or(QString());
    };
}

// The positions in `entries` of the kept ones, in display order; the caller copies or moves the entries.
std::vector<std::uint32_t> presentedOrder(const QList<FileEntry>& entries, ListingFilter filter, ListingSortOrder sort,
                                          DirectoryListing::SystemFilterScope scope,
                                          const DirectoryListing::KindFunction& kind)
{
    QCollator& c = collator();
    std::vector<Item> items;
    // The kind texts are asked for here, on the calling thread: the function need not be safe to call from others.
    std::vector<std::optional<QString>> kinds;
    items.reserve(size_t(entries.size()));
    // Fresh pages fault in one at a time as they are first written, dearly on some machines: a big listing's blocks
    // are backed first, by several threads and in huge pages where the system has them.
    populateFreshPages(items.data(), items.capacity() * sizeof(Item), kFreshPagesFrom);
    for (const FileEntry& e : entries) {
        if (e.isHidden && !filter.showsHidden)
            continue;
        if (!filter.showsSystem && (scope == DirectoryListing::SystemFilterScope::path ? DirectoryListing::isSystemPath(e.id)
                                                                     : DirectoryListing::isSystemEntry(e.id)))
            continue;
        items.push_back(Item{&e, {}, {}});
        if (sort.field == SortField::kind)
            kinds.push_back(kind ? std::optional<QString>(kind(e)) : e.contentType);
    }
    // Positions into the items are sorted, not the items: a key is shared data, and moving one costs two atomic
    // counts each time the sort moves it.
    const auto before = [&](std::uint32_t left, std::uint32_t right) {
        const Item& l = items[left];
        const Item& r = items[right];
        const FileEntry& a = *l.entry;
        const FileEntry& b = *r.entry;
        if (isFolder(a) != isFolder(b))
            return isFolder(a);
        std::optional<bool> decided;
        switch (sort.field) {
        case SortField::name:
            decided = byKey(l.name->compare(*r.name), sort.ascending);
            break;
        case SortField::modified:
            decided = byDirection(a.modified, b.modified, sort.ascending);
            break;
        case SortField::created:
            decided = byDirection(a.created, b.created, sort.ascending);
            break;
        case SortField::size:
            decided = byDirection(a.size, b.size, sort.ascending);
            break;
        case SortField::kind:
            if (l.kind && !r.kind)
                decided = true;
            else if (!l.kind && r.kind)
                decided = false;
            else if (l.kind)
                decided = byKey(l.kind->compare(*r.kind), sort.ascending);
            break;
        }
        if (decided)
            return *decided;
        if (const int order = l.name->compare(*r.name); order != 0)
            return order < 0;
        return a.id < b.id;
    };
    // The collation keys and the sort of a big listing are cut into runs, one per thread, each keyed by a collator
    // of its own made like the caller's (one may not serve two threads); the sorted runs are then merged, left run
    // first, which keeps the sort stable.
    const size_t count = items.size();
    const size_t threads = count < kParallelItems ? 1 : kPresentationThreads;
    const size_t run = (count + threads - 1) / threads;
    std::vector<std::uint32_t> order(count);
    std::iota(order.begin(), order.end(), std::uint32_t(0));
    presentationRuns(count, threads, [&](size_t from, size_t to, bool ownThread) {
        std::optional<QCollator> own;
        if (ownThread) {
            own.emplace(c.locale());
            own->setNumericMode(c.numericMode());
            own->setCaseSensitivity(c.caseSensitivity());
            own->setIgnorePunctuation(c.ignorePunctuation());
        }
        QCollator& keys = own ? *own : c;
        for (size_t i = from; i < to; ++i) {
            items[i].name = keys.sortKey(items[i].entry->displayName);
            if (sort.field == SortField::kind && kinds[i])
                items[i].kind = keys.sortKey(*kinds[i]);
        }
        std::stable_sort(order.begin() + qsizetype(from), order.begin() + qsizetype(to), before);
    });
    for (size_t width = run; width < count; width *= 2) {
        for (size_t from = 0; from + width < count; from += 2 * width)
            std::inplace_merge(order.begin() + qsizetype(from), order.begin() + qsizetype(from + width),
                               order.begin() + qsizetype(std::min(count, from + 2 * width)), before);
    }
    const FileEntry* const first = entries.constData();
    for (std::uint32_t& at : order)
        at = std::uint32_t(items[at].entry - first);
    return order;
}

// The entries at `order`, copied into a list of their own.
QList<FileEntry> copiedInOrder(const QList<FileEntry>& entries, const std::vector<std::uint32_t>& order)
{
    const size_t count = order.size();
    QList<FileEntry> kept;
    if (count * sizeof(FileEntry) >= kFreshPagesFrom) {
        kept.reserve(qsizetype(count));
        populateFreshPages(kept.data(), size_t(kept.capacity()) * sizeof(FileEntry), kFreshPagesFrom);
    }
    kept.resize(qsizetype(count));
    FileEntry* const out = kept.data();
    const FileEntry* const in = entries.constData();
    presentationRuns(count, count < kParallelItems ? 1 : kPresentationThreads, [&](size_t from, size_t to, bool) {
        for (size_t i = from; i < to; ++i)
            out[i] = in[order[i]];
    });
    return kept;
}

}  // namespace

QList<FileEntry> DirectoryListing::apply(const QList<FileEntry>& entries, ListingFilter filter, ListingSortOrder sort,
                                         SystemFilterScope scope, const KindFunction& kind)
{
    return copiedInOrder(entries, presentedOrder(entries, filter, sort, scope, kind));
}

QList<FileEntry> DirectoryListing::applyInPlace(QList<FileEntry>& entries, ListingFilter filter, ListingSortOrder sort,
                                                SystemFilterScope scope, const QHash<QString, QString>& kinds)
{
    std::vector<std::uint32_t> order = presentedOrder(entries, filter, sort, scope, kindFromTable(kinds));
    // A list still shared would be copied whole by the first change: the kept ones are copied instead. Asked only
    // now: the one who handed it over may let go of its own reference while the order is made.
    if (order.size() != size_t(entries.size()) || !entries.isDetached())
        return copiedInOrder(entries, order);
    // The permutation is followed cycle by cycle, each entry moved once: its strings change hands, none is copied.
    FileEntry* const data = entries.data();
    for (size_t start = 0; start < order.size(); ++start) {
        if (order[start] == start)
            continue;
        FileEntry held = std::move(data[start]);
        size_t at = start;
        while (order[at] != start) {
            const size_t from = order[at];
            data[at] = std::move(data[from]);
            order[at] = std::uint32_t(at);
            at = from;
        }
        data[at] = std::move(held);
        order[at] = std::uint32_t(at);
    }
    return entries;
}

QList<FileEntry> DirectoryListing::apply(const QList<FileEntry>& entries, ListingFilter filter, ListingSortOrder sort,
                                         SystemFilterScope scope, const QHash<QString, QString>& kinds)
{
    return apply(entries, filter, sort, scope, kindFromTable(kinds));
}

QList<FileEntry> DirectoryListing::folders(const QList<FileEntry>& entries)
{
    QList<FileEntry> kept;
    for (const FileEntry& e : entries)
        if (isFolder(e))
            kept.append(e);
    QCollator& c = collator();
    std::stable_sort(kept.begin(), kept.end(), [&](const FileEntry& a, const FileEntry& b) {
        return c.compare(a.displayName, b.displayName) < 0;
    });
    return kept;
}

}  // namespace qv::explorer
