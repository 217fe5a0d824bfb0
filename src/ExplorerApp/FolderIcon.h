#pragma once

#include <optional>

#include <QCoro/QCoroTask>
#include <QImage>
#include <QPointer>
#include <QStringList>

#include "ExplorerCore/FolderIconChoice.h"

class QColor;
class QWidget;

namespace qv::explorerapp {

/// The custom folder icons a user picks in a folder's properties: the generic folder with the choice's symbol on
/// it in its tint.
class FolderIcon final {
public:
    FolderIcon() = delete;

    /// Edges are bounded so that an absurd size asks for no huge allocation.
    static constexpr int maximumSize = 1024;

    /// The cached image of `draw`, keyed by the symbol and the whole points of `size` (the fraction cut off).
    static QImage render(const explorer::FolderIconChoice& choice, qreal size);
    /// The image made anew at `size` points, 1 pixel a point; a symbol the table lacks gives the plain folder.
    static QImage draw(const explorer::FolderIconChoice& choice, qreal size);
    static QColor tintColour(explorer::FolderIconChoice::Tint tint);
    /// The number of images `render` holds (for tests).
    static qsizetype cachedCount();

    /// The chosen file is not a readable image; the properties window shows "explorer.folderIcon.invalidImage".
    struct InvalidImage {};

    /// Asks for one image file in an open panel, over `window` when given (window-modal), else application-modal;
    /// none when the user cancelled or confirmed without a file.
    static QCoro::Task<std::optional<QString>> chooseImage(QPointer<QWidget> window);
    /// The panel's answer: the first chosen file of an accepted panel.
    static std::optional<QString> chosenImage(bool accepted, const QStringList& files);
    /// The name filter of the panel: the image files the suite reads.
    static QString imageFilter();
};

}  // namespace qv::explorerapp
