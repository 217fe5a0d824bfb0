#include "ExplorerCore/CopyMoveProgress.h"

#include <limits>

#include "ExplorerCore/FolderSize.h"

namespace qv::explorer::copyprogress {

namespace {

qint64 progressSum(qint64 a, qint64 b)
{
    return std::min(a, std::numeric_limits<qint64>::max() - b) + b;
}

}  // namespace

std::shared_ptr<FolderCensus> FolderCensus::start(std::shared_ptr<const FileSystemService> fs, QStringList folders,
                                                  QList<Share> shares, const Launch& launch)
{
    auto census = std::make_shared<FolderCensus>();
    // The work holds the census weakly: once the run has dropped it, the stop is raised and nothing is kept.
    launch([weak = std::weak_ptr<FolderCensus>(census), stop = census->m_stop.get_token(), fs = std::move(fs),
            folders = std::move(folders), shares = std::move(shares)]() mutable {
        for (qsizetype i = 0; i < folders.size() && !stop.stop_requested(); ++i) {
            if (folders[i].isEmpty())
                continue;
            if (const auto tally = FolderSize::tally(folders[i], *fs, {}, stop))
                shares[i] = Share{std::max<qint64>(tally->files, 1), std::max<qint64>(tally->bytes, 0)};
        }
        if (stop.stop_requested())
            return;
        if (const auto census = weak.lock()) {
            census->m_shares = std::move(shares);
            census->m_done.store(true, std::memory_order_release);
        }
    });
    return census;
}

FolderCensus::~FolderCensus()
{
    m_stop.request_stop();
}

const QList<Share>* FolderCensus::result() const
{
    return m_done.load(std::memory_order_acquire) ? &m_shares : nullptr;
}

// The interval runs from the start of the run: a copy that ends within it tells only its items.
CopyProgress::CopyProgress(const ProgressCallback& progress, SteadyNow now, std::chrono::nanoseconds interval,
                           QList<Share> shares, std::shared_ptr<FolderCensus> census, bool toDevice)
    : m_progress(progress), m_now(std::move(now)), m_interval(interval), m_shares(std::move(shares)),
      m_census(std::move(census)), m_succeeded(m_shares.size(), false), m_last(m_now()), m_toDevice(toDevice)
{
    for (const Share& share : std::as_const(m_shares)) {
        m_totalItems = progressSum(m_totalItems, share.items);
        m_totalBytes = progressSum(m_totalBytes, share.bytes);
    }
}

void CopyProgress::adoptCensus()
{
    if (!m_census)
        return;
    const QList<Share>* counted = m_census->result();
    if (!counted)
        return;
    m_shares = *counted;
    m_census.reset();
    m_totalItems = m_totalBytes = m_doneItems = m_doneBytes = 0;
    for (qsizetype i = 0; i < m_shares.size(); ++i) {
        m_totalItems = progressSum(m_totalItems, m_shares[i].items);
        m_totalBytes = progressSum(m_totalBytes, m_shares[i].bytes);
        if (i >= m_index)
            continue;
        m_doneItems = progressSum(m_doneItems, m_shares[i].items);
        if (m_succeeded[i])
            m_doneBytes = progressSum(m_doneBytes, m_shares[i].bytes);
    }
}

void CopyProgress::tell(qint64 itemsWithin, qint64 bytesWithin, bool sendingToDevice)
{
    m_progress(OperationProgress{qsizetype(progressSum(m_doneItems, itemsWithin)), qsizetype(m_totalItems),
                                 progressSum(m_doneBytes, bytesWithin), m_totalBytes, m_name, sendingToDevice});
}

void CopyProgress::begin(qsizetype index, const QString& name)
{
    m_index = index;
    m_name = name;
    m_items = 0;
    m_bytes = 0;
    adoptCensus();
    tell(0, 0);
}

void CopyProgress::end(bool succeeded)
{
    adoptCensus();
    m_succeeded[m_index] = succeeded;
    m_doneItems = progressSum(m_doneItems, m_shares[m_index].items);
    if (succeeded)
        m_doneBytes = progressSum(m_doneBytes, m_shares[m_index].bytes);
    m_index += 1;
    tell(0, 0);
}

// Called for every chunk and file the copy writes: it only adds up and reads the clock until a report is due.
void CopyProgress::written(qint64 bytes, qint64 items)
{
    m_bytes = progressSum(m_bytes, std::max<qint64>(bytes, 0));
    m_items = progressSum(m_items, std::max<qint64>(items, 0));
    const SteadyClock::time_point now = m_now();
    if (now - m_last < m_interval)
        return;
    m_last = now;
    adoptCensus();
    const Share& share = m_shares[m_index];
    tell(std::min(m_items, share.items - 1), std::min(m_bytes, share.bytes));
}

void CopyProgress::sending()
{
    if (!m_toDevice)
        return;
    m_last = m_now();
    adoptCensus();
    const Share& share = m_shares[m_index];
    tell(std::min(m_items, share.items - 1), std::min(m_bytes, share.bytes), true);
}

}  // namespace qv::explorer::copyprogress
