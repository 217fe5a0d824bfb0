#include "ExplorerCore/CommandID.h"

#include "ExplorerCore/NewItemKind.h"

namespace qv::explorer {

CommandID commandForNewItem(NewItemKind kind)
{
    switch (kind) {
    case NewItemKind::folder:
        return CommandID::newFolder;
    case NewItemKind::shortcut:
        return CommandID::newShortcut;
    case NewItemKind::textDocument:
        return CommandID::newTextDocument;
    case NewItemKind::image:
        return CommandID::newImage;
    }
    return CommandID::newFolder;
}

std::optional<NewItemKind> newItemKind(CommandID command)
{
    switch (command) {
    case CommandID::newFolder:
        return NewItemKind::folder;
    case CommandID::newShortcut:
        return NewItemKind::shortcut;
    case CommandID::newTextDocument:
        return NewItemKind::textDocument;
    case CommandID::newImage:
        return NewItemKind::image;
    default:
        return std::nullopt;
    }
}

}  // namespace qv::explorer
