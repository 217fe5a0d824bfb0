#include "ExplorerCore/NestedItems.h"

#include <algorithm>
#include <numeric>
#include <vector>

#include "ExplorerCore/FilePath.h"

namespace qv::explorer {

namespace {

bool slashFirst(const QString& a, const QString& b)
{
    const auto key = [](QChar c) { return c == u'/' ? 0u : uint(c.unicode()) + 1; };
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const uint x = key(a[i]);
        const uint y = key(b[i]);
        if (x != y)
            return x < y;
    }
    return a.size() < b.size();
}

bool isBelow(const QString& path, const QString& ancestor)
{
    if (ancestor == u"/")
        return path != u"/" && path.startsWith(u'/');
    return path.size() > ancestor.size() + 1 && path.startsWith(ancestor) && path[ancestor.size()] == u'/';
}

}  // namespace

QStringList withoutDescendants(const QStringList& paths)
{
    std::vector<QString> normalized;
    normalized.reserve(size_t(paths.size()));
    for (const QString& path : paths)
        normalized.push_back(FilePath::normalize(path));
    // "/" orders below every other code unit, so each item's descendants follow it as one run. File names hold
    // no NUL, so the sort keys put one in place of every "/" and compare as plain texts; a text holding NUL is
    // compared code unit by code unit.
    const bool anyNul =
        std::any_of(normalized.begin(), normalized.end(), [](const QString& path) { return path.contains(QChar(0)); });
    std::vector<std::pair<QString, qsizetype>> keyed;
    keyed.reserve(normalized.size());
    for (size_t i = 0; i < normalized.size(); ++i)
        keyed.emplace_back(anyNul ? normalized[i] : QString(normalized[i]).replace(u'/', QChar(0)), qsizetype(i));
    // Repeats keep input order, so the first occurrence of a path comes first.
    std::stable_sort(keyed.begin(), keyed.end(), [&](const auto& a, const auto& b) {
        return anyNul ? slashFirst(a.first, b.first) : a.first < b.first;
    });
    std::vector<qsizetype> order;
    order.reserve(keyed.size());
    for (const auto& entry : keyed)
        order.push_back(entry.second);
    keyed.clear();

    std::vector<bool> kept(normalized.size(), false);
    const QString* top = nullptr;  // the last kept item not below another
    for (const qsizetype index : order) {
        const QString& path = normalized[size_t(index)];
        if (top && (path == *top || isBelow(path, *top)))
            continue;
        kept[size_t(index)] = true;
        top = &path;
    }
    QStringList out;
    for (qsizetype i = 0; i < paths.size(); ++i)
        if (kept[size_t(i)])
            out.append(paths[i]);
    return out;
}

}  // namespace qv::explorer
