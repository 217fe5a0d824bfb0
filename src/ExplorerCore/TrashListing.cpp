#include "ExplorerCore/TrashListing.h"

#include "ExplorerCore/FileSystemService.h"

namespace qv::explorer {

Expected<QList<FileEntry>, ReadFailure> TrashListing::contents(const QString& folder, const QStringList& adding,
                                                               const FileSystemService& fs, std::stop_token stop)
{
    auto entries = fs.contents(folder, stop);
    if (!entries)
        return entries;
    for (const QString& extra : adding) {
        if (stop.stop_requested())
            return Unexpected(ReadFailure(Cancelled{}));
        if (auto more = fs.contents(extra, stop))
            entries->append(*more);
    }
    return entries;
}

}  // namespace qv::explorer
