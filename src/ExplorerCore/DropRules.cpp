#include "ExplorerCore/DropRules.h"

#include "ExplorerCore/FilePath.h"

namespace qv::explorer {

DropEffect DropRules::effect(const QStringList& dragging, const QString& onto, bool isDirectory,
                             const std::optional<QString>& sourceVolume,
                             const std::optional<QString>& destinationVolume, bool optionHeld)
{
    if (dragging.isEmpty() || !isDirectory)
        return DropEffect::none;
    const QString destination = FilePath::standardized(onto);
    for (const QString& item : dragging) {
        const QString path = FilePath::standardized(item);
        // Equal or inside: a folder dropped onto itself or into its own contents.
        if (FilePath::parent(path) == destination || FilePath::isWithin(destination, path))
            return DropEffect::none;
    }
    const bool sameVolume = sourceVolume && destinationVolume && *sourceVolume == *destinationVolume;
    return sameVolume != optionHeld ? DropEffect::move : DropEffect::copy;
}

}  // namespace qv::explorer
