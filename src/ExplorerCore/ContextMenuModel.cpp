#include "ExplorerCore/ContextMenuModel.h"

namespace qv::explorer {

namespace {

using C = CommandID;

QSet<CommandID> allowed(const MenuTarget& target, bool isTrashFolder)
{
    switch (target.kind) {
    case MenuTarget::Kind::file: {
        if (target.paths.isEmpty())
            return {};
        QSet<CommandID> set{C::cut,          C::copy,         C::createShortcut, C::delete_,          C::compress,
                            C::copyPath,     C::copyContents, C::share,          C::properties,       C::play,
                            C::rotateLeft,   C::rotateRight,  C::setAsWallpaper, C::restoreFromTrash, C::quickLook,
                            C::quickActions, C::services};
        if (target.paths.size() == 1)
            set.unite({C::open, C::openWith, C::rename});
        return set;
    }
    case MenuTarget::Kind::folder:
        return {C::restoreFromTrash,
                C::open,
                C::openNewTab,
                C::openNewWindow,
                C::openInTerminal,
                C::quickLook,
                C::cut,
                C::copy,
                C::paste,
                C::createShortcut,
                C::delete_,
                C::rename,
                C::compress,
                C::copyPath,
                C::share,
                C::addFavorite,
                C::removeFavorite,
                C::quickActions,
                C::services,
                C::optimizeFolder,
                C::properties};
    case MenuTarget::Kind::volume:
        return {C::open,     C::openNewTab,  C::openNewWindow,  C::openInTerminal, C::eject,
                C::copyPath, C::addFavorite, C::removeFavorite, C::properties};
    case MenuTarget::Kind::volumes:
        return {C::copyPath, C::properties};
    case MenuTarget::Kind::emptyArea: {
        QSet<CommandID> set{C::view,  C::sort, C::groupBy,        C::refresh,   C::openInTerminal,
                            C::paste, C::new_, C::optimizeFolder, C::properties};
        if (isTrashFolder)
            set.insert(C::emptyTrash);
        return set;
    }
    case MenuTarget::Kind::trash:
        return {C::open, C::emptyTrash, C::properties};
    }
    return {};
}

}  // namespace

const QList<CommandID>& ContextMenuModel::order()
{
    static const QList<CommandID> list{
        C::restoreFromTrash,
        C::view,
        C::sort,
        C::groupBy,
        C::refresh,
        C::open,
        C::openWith,
        C::play,
        C::rotateLeft,
        C::rotateRight,
        C::setAsWallpaper,
        C::openNewTab,
        C::openNewWindow,
        C::openInTerminal,
        C::quickLook,
        C::eject,
        C::cut,
        C::copy,
        C::paste,
        C::createShortcut,
        C::delete_,
        C::rename,
        C::new_,
        C::compress,
        C::copyPath,
        C::copyContents,
        C::share,
        C::addFavorite,
        C::removeFavorite,
        C::quickActions,
        C::services,
        C::emptyTrash,
        C::optimizeFolder,
        C::properties,
    };
    return list;
}

QList<CommandID> ContextMenuModel::items(const MenuTarget& target, bool clipboardHasContent, bool isFavorite,
                                         const QSet<ContentClass>& types, bool canRestore, bool isTrashFolder,
                                         bool isPlainText, bool isEjectable)
{
    const QSet<CommandID> offered = allowed(target, isTrashFolder);
    const bool single = target.kind == MenuTarget::Kind::file && target.paths.size() == 1;
    const bool onlyImages = types == QSet<ContentClass>{ContentClass::image};
    const bool playable = !types.isEmpty() && std::all_of(types.cbegin(), types.cend(), [](ContentClass t) {
        return t == ContentClass::audio || t == ContentClass::video;
    });
    const auto holds = [&](CommandID id) {
        switch (id) {
        case C::paste:
            return clipboardHasContent;
        case C::eject:
            return isEjectable;
        case C::copyContents:
            return single && isPlainText;
        case C::restoreFromTrash:
            return canRestore;
        case C::addFavorite:
            return !isFavorite;
        case C::removeFavorite:
            return isFavorite;
        case C::play:
            return playable;
        case C::rotateLeft:
        case C::rotateRight:
            return onlyImages;
        case C::setAsWallpaper:
            return onlyImages && single;
        default:
            return true;
        }
    };
    QList<CommandID> out;
    for (const CommandID id : order())
        if (offered.contains(id) && holds(id))
            out.append(id);
    return out;
}

}  // namespace qv::explorer
