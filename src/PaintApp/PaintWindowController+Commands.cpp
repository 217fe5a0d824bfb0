#include <QAction>
#include <QMenu>

#include "PaintApp/CanvasView.h"
#include "PaintApp/PaintDocument.h"
#include "PaintApp/PaintDocumentWindow.h"
#include "PaintApp/PaintMenuItem.h"
#include "PaintApp/PaintPasteboard.h"
#include "PaintApp/PaintWindowController.h"
#include "PaintCore/PaintContextMenu.h"
#include "QuorvelleCore/Foundation/L.h"

namespace qv::paintapp {

using namespace qv::paint;
using C = PaintCommand;

void PaintWindowController::perform(PaintCommand command)
{
    if (m_canvasView->forwardToTextEditor(command))
        return;
    if (!isEnabled(command, commandState()))
        return;
    switch (command) {
    case C::openRecent:
        // The title of the recent-files submenu, never a command of its own.
        break;
    case C::clearRecentFiles:
        clearRecentFiles();
        break;
    case C::newDocument:
        newImage();
        break;
    case C::open:
        openWithPanel();
        break;
    case C::quit:
        requestQuit();
        break;
    case C::undo:
        commitText(false);
        m_document->performUndo();
        break;
    case C::redo:
        commitText(false);
        m_document->performRedo();
        break;
    case C::selectRectangle:
    case C::selectFreeform:
        commitText(false);
        m_document->selectTool(command == C::selectRectangle ? PaintToolKind::rectSelect : PaintToolKind::freeSelect);
        refreshState();
        break;
    case C::selectAll:
        m_document->selectAll();
        break;
    case C::invertSelection:
        m_document->invertSelection();
        break;
    case C::deleteSelection:
        m_document->deleteSelection();
        break;
    case C::transparentSelection:
        setTransparentSelection(!m_document->selection().isTransparent());
        break;
    case C::rulers:
    case C::gridLines:
    case C::statusBar:
    case C::gridSnap:
        toggleViewSetting(command);
        break;
    case C::fullScreen:
        toggleFullScreen();
        break;
    case C::zoomIn:
        zoomIn();
        break;
    case C::zoomOut:
        zoomOut();
        break;
    case C::zoomNormal:
        zoomNormal();
        break;
    case C::zoomFit:
        zoomToFit();
        break;
    case C::print:
    case C::printPreview:
        print();
        break;
    case C::pageSetup:
        pageSetup();
        break;
    case C::editColors:
        editColors();
        break;
    case C::crop:
        crop();
        break;
    case C::resize:
        resizeImage();
        break;
    case C::resizeCanvas:
        resizeCanvas();
        break;
    case C::imageProperties:
        showImageProperties();
        break;
    case C::rotateRight:
        rotate(90);
        break;
    case C::rotateLeft:
        rotate(270);
        break;
    case C::rotate180:
        rotate(180);
        break;
    case C::flipHorizontal:
        flip(true);
        break;
    case C::flipVertical:
        flip(false);
        break;
    case C::save:
        paintSave();
        break;
    case C::saveAs:
        paintSaveAs();
        break;
    case C::saveAsPNG:
        saveAsFormat(ImageFormat::png);
        break;
    case C::saveAsJPEG:
        saveAsFormat(ImageFormat::jpeg);
        break;
    case C::saveAsBMP:
        saveAsFormat(ImageFormat::bmp);
        break;
    case C::saveAsGIF:
        saveAsFormat(ImageFormat::gif);
        break;
    case C::importFile:
    case C::pasteFrom:
        pasteFrom();
        break;
    case C::pickScreenColor:
        sampleScreenColor(m_activeWell);
        break;
    case C::paste:
        paintPaste();
        break;
    case C::cut:
        paintCut();
        break;
    case C::copy:
        paintCopy();
        break;
    }
}

void PaintWindowController::toggleViewSetting(PaintCommand command)
{
    PaintSettings settings = m_settings;
    switch (command) {
    case C::rulers:
        settings.showsRulers = !settings.showsRulers;
        break;
    case C::gridLines:
        settings.showsGridLines = !settings.showsGridLines;
        break;
    case C::statusBar:
        settings.showsStatusBar = !settings.showsStatusBar;
        break;
    case C::gridSnap:
        settings.snapsToGrid = !settings.snapsToGrid;
        break;
    default:
        return;
    }
    changeViewSettings(settings);
}

void PaintWindowController::performCommand(const QAction* item)
{
    if (const std::optional<PaintCommand> command = PaintMenuItem::command(item))
        perform(*command);
}

void PaintWindowController::setGridSpacing(const QAction* item)
{
    if (!PaintMenuItem::isGridSpacing(item))
        return;
    const std::optional<GridSpacing> spacing = GridSpacing::fromRawValue(PaintMenuItem::value(item));
    if (!spacing || *spacing == m_settings.gridSpacing)
        return;
    PaintSettings settings = m_settings;
    settings.gridSpacing = *spacing;
    changeViewSettings(settings);
}

bool PaintWindowController::validateMenuItem(QAction* item)
{
    if (!item)
        return false;
    if (PaintMenuItem::isGridSpacing(item)) {
        item->setEnabled(true);
        item->setChecked(PaintMenuItem::value(item) == m_settings.gridSpacing.rawValue());
        return true;
    }
    const std::optional<PaintCommand> command = PaintMenuItem::command(item);
    if (!command) {
        item->setEnabled(true);
        return true;
    }
    if (m_canvasView->textEditorTakes(*command)) {
        if (*command == C::undo)
            item->setText(L::string(QStringLiteral("paint.menu.undo")));
        else if (*command == C::redo)
            item->setText(L::string(QStringLiteral("paint.menu.redo")));
        const bool enabled = m_canvasView->textEditorCanPerform(*command);
        item->setEnabled(enabled);
        return enabled;
    }
    switch (*command) {
    case C::undo:
        if (const std::optional<QString> name = m_document->undoActionName())
            item->setText(L::string(QStringLiteral("paint.menu.undoAction")).arg(*name));
        else
            item->setText(L::string(QStringLiteral("paint.menu.undo")));
        break;
    case C::redo:
        if (const std::optional<QString> label = m_document->undoStack().redoLabel())
            item->setText(
                L::string(QStringLiteral("paint.menu.redoAction")).arg(PaintDocument::localizedActionName(*label)));
        else
            item->setText(L::string(QStringLiteral("paint.menu.redo")));
        break;
    case C::paste:
        if (m_pasteboard)
            m_pasteboard->inspect();
        updatePasteboardHasImage();
        break;
    case C::transparentSelection:
        item->setCheckable(true);
        item->setChecked(m_document->selection().isTransparent());
        break;
    case C::rulers:
    case C::gridLines:
    case C::statusBar:
    case C::gridSnap: {
        const bool on = *command == C::rulers      ? m_settings.showsRulers
                        : *command == C::gridLines ? m_settings.showsGridLines
                        : *command == C::statusBar ? m_settings.showsStatusBar
                                                   : m_settings.snapsToGrid;
        item->setCheckable(true);
        item->setChecked(on);
        break;
    }
    default:
        break;
    }
    const bool enabled = isEnabled(*command, commandState());
    item->setEnabled(enabled);
    return enabled;
}

QMenu* PaintWindowController::makeContextMenu()
{
    if (m_pasteboard)
        m_pasteboard->inspect();
    updatePasteboardHasImage();
    const QList<PaintContextMenu::Item> items = PaintContextMenu::items(commandState());
    if (items.isEmpty())
        return nullptr;

    auto* menu = new QMenu(m_window.get());
    menu->setObjectName(QStringLiteral("paint.contextMenu"));
    menu->setAccessibleName(L::string(QStringLiteral("paint.window.title")));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QPointer self(this);
    const auto addCommand = [&](QMenu* into, PaintCommand command) {
        QAction* item = PaintMenuItem::addCommand(into, command, L::string(PaintContextMenu::titleKey(command)));
        item->setIcon(PaintMenuItem::contextIcon(command, m_symbols));
        connect(item, &QAction::triggered, this, [self, item] {
            if (self)
                self->performCommand(item);
        });
    };
    for (const PaintContextMenu::Item& entry : items) {
        if (const auto* command = std::get_if<PaintContextMenu::Entry>(&entry)) {
            addCommand(menu, command->command);
        } else if (const auto* submenu = std::get_if<PaintContextMenu::Submenu>(&entry)) {
            QMenu* inner = menu->addMenu(L::string(submenu->titleKey));
            inner->setObjectName(submenu->titleKey);
            inner->setAccessibleName(inner->title());
            for (PaintCommand command : submenu->commands)
                addCommand(inner, command);
        } else {
            menu->addSeparator();
        }
    }
    return menu;
}

}  // namespace qv::paintapp
