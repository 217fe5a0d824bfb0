#include "PaintCore/MergedScanlineRuns.h"

#include <algorithm>
#include <map>
#include <utility>

namespace qv::paint {

std::vector<PixelRect> mergedScanlineRuns(std::span<const PixelRect> rects)
{
    std::map<qint64, std::vector<std::pair<qint64, qint64>>> rows;
    for (const PixelRect& r : rects) {
        if (r.isEmpty())
            continue;
        for (qint64 y = r.y; y < r.maxY(); ++y)
            rows[y].emplace_back(r.x, r.maxX());
    }
    std::vector<PixelRect> result;
    for (auto& [y, runs] : rows) {
        std::stable_sort(runs.begin(), runs.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        qint64 start = runs.front().first;
        qint64 end = runs.front().second;
        for (size_t i = 1; i < runs.size(); ++i) {
            if (runs[i].first > end) {
                result.push_back({start, y, end - start, 1});
                start = runs[i].first;
                end = runs[i].second;
            } else {
                end = std::max(end, runs[i].second);
            }
        }
        result.push_back({start, y, end - start, 1});
    }
    return result;
}

}  // namespace qv::paint
