#include "PaintApp/PaintWindowController.h"

#include <algorithm>
#include <cmath>

#include <QApplication>
#include <QDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>

#include "PaintApp/BusyTask.h"
#include "PaintApp/PaintDocument.h"
#include "PaintApp/PaintDocumentWindow.h"
#include "PaintApp/PaintPasteboard.h"
#include "PaintApp/ProgressSheet.h"
#include "PaintApp/ShownFileName.h"
#include "PaintCore/CanvasScale.h"
#include "PaintCore/ShapeFill.h"
#include "PaintCore/ShapeKind.h"
#include "QuorvelleCore/Foundation/IoPool.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCoreUI/OutsideMainQueue.h"
#include "QuorvelleCoreUI/WindowFrames.h"
#include "QuorvelleUI/SpokenName.h"

namespace qv::paintapp {

using namespace qv::paint;

PaintWindowController::PaintWindowController(std::unique_ptr<PaintDocument> document, const PaintSettings& settings,
                                             std::shared_ptr<PaintPasteboard> pasteboard,
                                             std::shared_ptr<PaintWindowQuestions> questions,
                                             DocumentReader readDocument, QObject* parent)
    : QObject(parent), m_document(std::move(document)),
      m_documentReader(readDocument ? std::move(readDocument)
                                    : [](const QString& path) { return image::PaintFile::readDocument(path); }),
      m_pasteboard(std::move(pasteboard)), m_questions(std::move(questions)), m_settings(settings.validated())
{
    m_ribbon = new WindowRibbonView;
    m_ribbon->setObjectName(QStringLiteral("paint.ribbon"));
    m_quickAccessBar = new WindowQuickAccessBar;
    m_statusBar = new WindowStatusBar;
    m_scrollView = new WindowScrollView;
    m_canvasView = new WindowCanvasView(m_document.get());
    m_canvasView->setShowsGridLines(m_settings.showsGridLines);
    m_horizontalRuler = new WindowRulerView(Qt::Horizontal);
    m_verticalRuler = new WindowRulerView(Qt::Vertical);

    buildWindow();
    buildLayout();
    // The keyboard starts on the picture, not on the ribbon's first button: Escape, the arrows and Delete act on a
    // selection at once, and a Space pressed before any click collapsed the ribbon.
    m_canvasView->setFocus(Qt::OtherFocusReason);
    installQuickAccessBar();
    connectDocument();
    wireRibbon();
    wire();
    applyViewSettings();

    if (m_pasteboard) {
        connect(m_pasteboard.get(), &PaintPasteboard::inspected, this, [this](bool) {
            updatePasteboardHasImage();
            Q_EMIT pasteboardInspected();
        });
        m_pasteboard->inspect();
        updatePasteboardHasImage();
    }
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            applicationDidBecomeActive();
    });
}

PaintWindowController::~PaintWindowController()
{
    for (const auto& c : std::as_const(m_documentConnections))
        disconnect(c);
    // The window's views point at the document: they go first.
    m_window.reset();
}

PaintDocumentWindow* PaintWindowController::window() const
{
    return m_window.get();
}

void PaintWindowController::buildWindow()
{
    m_window = std::make_unique<PaintDocumentWindow>([this] { return windowShouldClose(); });
    m_window->setMinimumSize(minimumContentSize);
    m_window->resize(defaultContentSize);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(), defaultContentSize);
        frame.moveCenter(screen->availableGeometry().center());
        m_window->move(frame.topLeft());
    }
    if (const auto saved = WindowFrames::saved(frameAutosaveName())) {
        m_window->setGeometry(*saved);
        const QSize size = m_window->size();
        if (size.width() < minimumContentSize.width() || size.height() < minimumContentSize.height())
            m_window->resize(size.expandedTo(minimumContentSize));
    }
    connect(m_window.get(), &PaintDocumentWindow::closed, this, [self = QPointer(this)] {
        OutsideMainQueue::perform([self] {
            if (self)
                Q_EMIT self->closed();
        });
    });
    connect(m_window.get(), &PaintDocumentWindow::frameChanged, this, [this] {
        restoreViewAfterFullScreen();
        saveFrame();
    });
    connect(m_window.get(), &PaintDocumentWindow::contextMenuKeyPressed, this, [this] {
        if (m_canvasView)
            m_canvasView->showContextMenuFromKeyboard();
    });
}

WindowTextOptionsBar* PaintWindowController::textOptionsBar()
{
    if (m_textOptionsBar)
        return m_textOptionsBar;
    // Its font list is the system's whole list, sorted: building it held the first frame back, and most pictures
    // are opened without ever typing text.
    m_textOptionsBar = new WindowTextOptionsBar;
    m_textOptionsBar->hide();
    m_textOptionsBar->setFixedHeight(0);
    if (m_contentLayout)
        m_contentLayout->insertWidget(m_contentLayout->indexOf(m_ribbon) + 1, m_textOptionsBar);
    connect(m_textOptionsBar, &WindowTextOptionsBar::optionsChanged, this, [this](const TextOptions& options) {
        m_document->setTextOptions(options);
        m_canvasView->applyTextOptions();
    });
    return m_textOptionsBar;
}

void PaintWindowController::saveFrame()
{
    if (m_window && !m_window->isFullScreen() && !m_window->isMaximized() && !m_window->isMinimized())
        WindowFrames::save(frameAutosaveName(), m_window->geometry());
}

void PaintWindowController::buildLayout()
{
    if (!m_window)
        return;
    auto* content = new WindowDropView;
    content->actionForDrop = [self = QPointer(this)](std::optional<ImageFormat> format) {
        if (!self)
            return PaintRules::DropAction::reject;
        return PaintRules::dropAction(format, self->m_document->isDirty(), self->m_document->fileUrl().has_value(),
                                      self->m_isBusy);
    };
    connect(content, &WindowDropView::dropped, this, &PaintWindowController::handleDrop);

    m_scrollView->setWidget(m_canvasView);
    m_canvasView->setScrollArea(m_scrollView);
    m_horizontalRuler->setClientView(m_canvasView);
    m_verticalRuler->setClientView(m_canvasView);
    auto* canvasArea = new QWidget;
    canvasArea->setObjectName(QStringLiteral("paint.canvasArea"));
    ui::nameInSuiteLanguage(*canvasArea, QStringLiteral("paint.canvas.area"));
    auto* area = new QVBoxLayout(canvasArea);
    area->setContentsMargins(0, 0, 0, 0);
    area->setSpacing(0);
    area->addWidget(m_scrollView);
    // The rulers live in the scroll view's margins, over the canvas's own coordinates.
    m_scrollView->setRulers(m_horizontalRuler, m_verticalRuler);
    m_scrollView->setRulersVisible(false);
    // The canvas reports its zoom changes itself, which refreshes the state.
    connect(m_statusBar, &WindowStatusBar::zoomRequested, this,
            [this](ZoomLevel zoom) { m_canvasView->setZoom(zoom); });
    connect(m_statusBar, &WindowStatusBar::zoomFitRequested, this, &PaintWindowController::zoomToFit);
    connect(m_scrollView, &WindowScrollView::zoomStepsRequested, this, &PaintWindowController::zoom);

    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_ribbon);
    layout->addWidget(canvasArea, 1);
    layout->addWidget(m_statusBar);
    m_contentLayout = layout;
    m_statusBar->setFixedHeight(statusBarHeight);
    m_window->setCentralWidget(content);
}

void PaintWindowController::installQuickAccessBar()
{
    connect(m_quickAccessBar, &WindowQuickAccessBar::commandRequested, this,
            [self = QPointer(this)](PaintCommand command) {
                if (self)
                    self->perform(command);
            });
    m_quickAccessBar->applyLanguage(m_shortcutPolicy);
    if (!m_window)
        return;
    // The title bar belongs to the window manager here: the menu bar and the quick access bar sit at the top.
    auto* top = new QWidget;
    top->setObjectName(QStringLiteral("paint.windowTop"));
    ui::nameInSuiteLanguage(*top, QStringLiteral("paint.window.top"));
    auto* layout = new QHBoxLayout(top);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_menuBar = new QMenuBar;
    m_menuBar->setObjectName(QStringLiteral("paint.menuBar"));
    m_menuBar->setAccessibleName(L::string(QStringLiteral("paint.menuBar")));
    // The row nearest the title bar, ahead of the menus. Beside the menu bar rather than its corner widget: a menu
    // bar tells assistive tools of its menus only, so the bar's buttons would be out of their reach.
    layout->addWidget(m_quickAccessBar, 0, Qt::AlignVCenter);
    layout->addWidget(m_menuBar, 1);
    // The menu bar's ground under the quick access bar too.
    top->setAutoFillBackground(true);
    m_window->setMenuWidget(top);
}

void PaintWindowController::connectDocument()
{
    for (const auto& c : std::as_const(m_documentConnections))
        disconnect(c);
    m_documentConnections = {
        connect(m_document.get(), &PaintDocument::stateChanged, this, &PaintWindowController::refreshState),
        connect(m_document.get(), &PaintDocument::selectionRectChanged, this, &PaintWindowController::refreshState),
        connect(m_document.get(), &PaintDocument::canvasReplaced, this, &PaintWindowController::refreshState),
    };
}

void PaintWindowController::setSettings(const PaintSettings& settings)
{
    m_settings = settings.validated();
    applyViewSettings();
}

void PaintWindowController::applyViewSettings()
{
    ToolContext context = m_document->context();
    if (context.corners != m_settings.shapeCorners || context.antialiasing != m_settings.antialiasing) {
        context.corners = m_settings.shapeCorners;
        context.antialiasing = m_settings.antialiasing;
        m_document->setContext(context);
    }
    if (m_canvasView->showsGridLines() != m_settings.showsGridLines)
        m_canvasView->setShowsGridLines(m_settings.showsGridLines);
    if (m_canvasView->snapsToGrid() != m_settings.snapsToGrid)
        m_canvasView->setSnapsToGrid(m_settings.snapsToGrid);
    if (m_canvasView->gridSpacing() != m_settings.gridSpacing)
        m_canvasView->setGridSpacing(m_settings.gridSpacing);
    if (m_scrollView->rulersVisible() != m_settings.showsRulers)
        m_scrollView->setRulersVisible(m_settings.showsRulers);
    for (WindowRulerView* ruler : {m_horizontalRuler, m_verticalRuler}) {
        if (ruler->unit() != m_settings.rulerUnit)
            ruler->setUnit(m_settings.rulerUnit);
    }
    if (m_statusBarShown != m_settings.showsStatusBar) {
        m_statusBarShown = m_settings.showsStatusBar;
        m_statusBar->setFixedHeight(m_statusBarShown ? statusBarHeight : 0);
        m_statusBar->setVisible(m_statusBarShown);
    }
    refreshState();
}

PaintCommandState PaintWindowController::commandState() const
{
    const PixelRect selection = m_document->selection().rect();
    PaintCommandState state;
    state.hasSelection = selection.width > 0 && selection.height > 0;
    state.canUndo = m_document->canUndo();
    state.canRedo = m_document->canRedo();
    state.isBusy = m_isBusy;
    state.hasPasteboardImage = m_pasteboardHasImage;
    state.zoom = m_canvasView->zoom();
    state.hasRecentFiles = !m_recentFiles.isEmpty();
    return state;
}

RibbonState PaintWindowController::ribbonState() const
{
    const ToolContext& context = m_document->context();
    const PaintToolKind tool = m_document->tool();
    RibbonState state;
    state.activeTab = m_settings.activeRibbonTab;
    state.isCollapsed = m_settings.ribbonCollapsed;
    state.tool = tool;
    state.shape = tool == PaintToolKind::shape ? std::optional(m_document->galleryShape()) : shapeKindForTool(tool);
    state.brush = tool == PaintToolKind::texturedBrush ? m_document->texturedBrushKind()
                                                       : brushKindForTool(tool).value_or(m_lastBrush);
    const bool pencil = tool == PaintToolKind::pencil;
    state.thickness = pencil ? context.pencilSize : context.brushSize;
    state.tip = pencil ? context.pencilTip : context.brushTip;
    const ShapeFill fill = m_document->shapeFill();
    state.outline = fill == ShapeFill::outline || fill == ShapeFill::filledWithSecondary;
    state.fill = fill == ShapeFill::interiorOnly || fill == ShapeFill::filledWithSecondary;
    state.outlineTexture = context.outlineTexture;
    state.fillTexture = context.fillTexture;
    state.color1 = context.primary;
    state.color2 = context.secondary;
    state.activeWell = m_activeWell;
    state.custom = m_customPalette.colors();
    state.transparentSelection = m_document->selection().isTransparent();
    state.showsRulers = m_settings.showsRulers;
    state.showsGridLines = m_settings.showsGridLines;
    state.snapsToGrid = m_settings.snapsToGrid;
    state.gridSpacing = m_settings.gridSpacing;
    state.showsStatusBar = m_settings.showsStatusBar;
    state.command = commandState();
    return state;
}

std::optional<QuickAccessBar::TextEditorState> PaintWindowController::textEditorUndoState() const
{
    const QPlainTextEdit* editor = m_canvasView->textEditor();
    if (!editor)
        return std::nullopt;
    return QuickAccessBar::TextEditorState{editor->document()->isUndoAvailable(),
                                           editor->document()->isRedoAvailable()};
}

PixelPoint PaintWindowController::visibleOrigin() const
{
    const CanvasScale scale(m_canvasView->zoom(), m_canvasView->backingScale());
    const PixelPoint p = scale.canvasPoint(m_scrollView->visibleOrigin(), QPointF());
    return {std::max<qint64>(p.x, 0), std::max<qint64>(p.y, 0)};
}

PaintRules::PasteSource PaintWindowController::pasteboardSource() const
{
    return m_pasteboard ? m_pasteboard->source() : PaintRules::PasteSource::none;
}

QList<QUrl> PaintWindowController::pasteboardFileUrls() const
{
    return m_pasteboard ? m_pasteboard->fileUrls() : QList<QUrl>();
}

void PaintWindowController::refreshState()
{
    m_ribbon->apply(ribbonState());
    m_quickAccessBar->apply(commandState(), textEditorUndoState());
    m_statusBar->setSelection(m_document->selection().rect());
    m_statusBar->setImageSize(m_document->canvas().width(), m_document->canvas().height());
    m_statusBar->setZoom(m_canvasView->zoom());
    if (!m_window) {
        Q_EMIT stateRefreshed();
        return;
    }
    const auto& url = m_document->fileUrl();
    const QString title = url ? ShownFileName::title(QFileInfo(url->toLocalFile()).fileName())
                              : L::string(QStringLiteral("paint.untitled"));
    // "[*]" is where Qt shows the edited mark.
    m_window->setWindowTitle(title + QStringLiteral("[*]"));
    const bool edited = m_document->isDirty();
    m_window->setWindowModified(edited);
    if (edited != m_edited) {
        m_edited = edited;
        Q_EMIT editedChanged(edited);
    }
    Q_EMIT stateRefreshed();
}

void PaintWindowController::setBusy(bool busy)
{
    if (busy == m_isBusy)
        return;
    m_isBusy = busy;
    if (busy && !m_canvasView->isInputFrozen())
        if (const std::optional<PixelPoint> point = m_canvasView->gesturePoint())
            m_canvasView->finishGesture(*point, false);
    m_canvasView->setInputFrozen(busy);
    refreshState();
}

void PaintWindowController::adopt(std::unique_ptr<PaintDocument> document)
{
    m_diskStamp.reset();
    document->setTextOptions(m_document->textOptions());
    ToolContext context = document->context();
    context.corners = m_settings.shapeCorners;
    context.antialiasing = m_settings.antialiasing;
    document->setContext(context);

    std::unique_ptr<PaintDocument> old = std::exchange(m_document, std::move(document));
    if (m_textOptionsBar && (m_textOptionsBar->isVisible() || m_textOptionsBar->height() > 0)) {
        m_textOptionsBar->hide();
        m_textOptionsBar->setFixedHeight(0);
    }
    WindowCanvasView* oldCanvas = m_canvasView;
    const QWidget* keyboard = m_window ? m_window->focusWidget() : nullptr;
    const bool canvasHadKeyboard = !keyboard || keyboard == oldCanvas;
    auto* canvas = new WindowCanvasView(m_document.get());
    if (canvas->zoom() != oldCanvas->zoom())
        canvas->setZoom(oldCanvas->zoom());
    if (canvas->backingScale() != oldCanvas->backingScale())
        canvas->adoptBackingScale(oldCanvas->backingScale());
    canvas->setShowsGridLines(oldCanvas->showsGridLines());
    canvas->setSnapsToGrid(oldCanvas->snapsToGrid());
    canvas->setGridSpacing(oldCanvas->gridSpacing());
    canvas->setInputFrozen(oldCanvas->isInputFrozen());

    // The old view points at the old document: both go together, the view first. Its pixels (hundreds of
    // megabytes for a large picture) are freed on the I/O pool: giving the pages back takes the kernel a while.
    std::shared_ptr<const Canvas> oldPixels = old->sharedCanvas();
    delete m_scrollView->takeWidget();
    old.reset();
    (void)runIo([pixels = std::move(oldPixels)](std::stop_token) mutable { pixels.reset(); });
    m_scrollView->setWidget(canvas);
    canvas->setScrollArea(m_scrollView);
    m_canvasView = canvas;
    if (canvasHadKeyboard)
        canvas->setFocus(Qt::OtherFocusReason);
    for (WindowRulerView* ruler : {m_horizontalRuler, m_verticalRuler}) {
        ruler->setClientView(canvas);
        ruler->forgetPointerMarker();
    }
    connectDocument();
    wire();
    refreshState();
}

void PaintWindowController::setColor(RGBA color, ColorWell well)
{
    ToolContext context = m_document->context();
    (well == ColorWell::primary ? context.primary : context.secondary) = color;
    m_document->setContext(context);
    refreshState();
    m_canvasView->applyTextOptions();
}

void PaintWindowController::setTransparentSelection(bool transparent)
{
    if (m_document->selection().isTransparent() == transparent)
        return;
    // The document carries the flag over to a floating selection and reports the change.
    m_document->setSelectionTransparent(transparent);
    m_canvasView->update();
    refreshState();
}

void PaintWindowController::setCustomPalette(const CustomPalette& palette)
{
    if (palette == m_customPalette)
        return;
    m_customPalette = palette;
    refreshState();
    Q_EMIT customPaletteChanged(m_customPalette);
}

void PaintWindowController::setRecentFiles(const RecentFiles& files)
{
    if (files == m_recentFiles)
        return;
    m_recentFiles = files;
    refreshState();
    Q_EMIT recentFilesChanged(m_recentFiles);
}

void PaintWindowController::setShortcutPolicy(const ShortcutPolicy& policy)
{
    m_shortcutPolicy = policy;
    m_primaryModifier = policy.primary;
    m_scrollView->setZoomModifier(policy.primary);
    m_quickAccessBar->applyLanguage(policy);
}

void PaintWindowController::applyLanguage()
{
    m_ribbon->applyLanguage();
    m_statusBar->applyLanguage();
    if (m_textOptionsBar)
        m_textOptionsBar->applyLanguage();
    m_quickAccessBar->applyLanguage(m_shortcutPolicy);
    m_menuBar->setAccessibleName(L::string(QStringLiteral("paint.menuBar")));
    refreshState();
}

void PaintWindowController::applicationDidBecomeActive()
{
    if (m_pasteboard)
        m_pasteboard->inspect();
    updatePasteboardHasImage();
    // Coming back from another program, not from one of the window's own questions: a cancelled disk question
    // would otherwise come back at once, forever.
    (void)checkDiskAfterFocus(QPointer(this));
}

void PaintWindowController::updatePasteboardHasImage()
{
    const bool has = pasteboardSource() != PaintRules::PasteSource::none;
    if (has == m_pasteboardHasImage)
        return;
    m_pasteboardHasImage = has;
    refreshState();
}

bool PaintWindowController::hasDialogOpen() const
{
    if (m_isAskingBeforeClosing || (m_isBusy && !m_busyTask))
        return true;
    if (QApplication::activeModalWidget())
        return true;
    if (m_window) {
        const auto dialogs = m_window->findChildren<QDialog*>();
        if (std::ranges::any_of(dialogs, [](const QDialog* d) { return d->isVisible(); }))
            return true;
    }
    return false;
}

bool PaintWindowController::windowShouldClose()
{
    if (hasDialogOpen())
        return false;
    if (!m_isBusy)
        commitText(false);
    if (m_hasAnsweredUnsavedPrompt)
        return true;
    if (m_busyTask || m_document->isDirty()) {
        m_isAskingBeforeClosing = true;
        setBusy(true);
        (void)closeAfterQuestion(QPointer(this));
        return false;
    }
    return true;
}

QCoro::Task<> PaintWindowController::closeAfterQuestion(QPointer<PaintWindowController> self)
{
    const bool allowed = co_await self->askBeforeClosing(false);
    if (!self || !allowed)
        co_return;
    self->m_hasAnsweredUnsavedPrompt = true;
    // Not from inside the close request that asked: Qt ignores a close nested in another.
    if (self->m_window)
        QMetaObject::invokeMethod(self->m_window.get(), &QWidget::close, Qt::QueuedConnection);
}

PaintWindowController::TerminateReply PaintWindowController::replyToTermination()
{
    if (hasDialogOpen())
        return TerminateReply::cancel;
    if (!m_isBusy)
        commitText(false);
    if (m_hasAnsweredUnsavedPrompt || (!m_busyTask && !m_document->isDirty()) || !m_window)
        return TerminateReply::now;
    m_isAskingBeforeClosing = true;
    setBusy(true);
    return TerminateReply::later;
}

void PaintWindowController::requestQuit(std::function<void(bool)> onDecision)
{
    if (isShowingProgress()) {
        switch (replyToTermination()) {
        case TerminateReply::cancel:
            QApplication::beep();
            Q_EMIT beeped();
            if (onDecision)
                onDecision(false);
            return;
        case TerminateReply::later:
            (void)quitAfterQuestion(QPointer(this), std::move(onDecision));
            return;
        case TerminateReply::now:
            m_progressHeld = false;
            hideProgress();
            break;
        }
    }
    if (onDecision)
        onDecision(true);
    OutsideMainQueue::perform([self = QPointer(this)] {
        if (self)
            Q_EMIT self->terminationRequested();
    });
}

QCoro::Task<> PaintWindowController::quitAfterQuestion(QPointer<PaintWindowController> self,
                                                       std::function<void(bool)> onDecision)
{
    const bool allowed = co_await self->askBeforeClosing(true);
    if (!self)
        co_return;
    if (!allowed) {
        if (onDecision)
            onDecision(false);
        co_return;
    }
    self->m_hasAnsweredUnsavedPrompt = true;
    if (onDecision)
        onDecision(true);
    OutsideMainQueue::perform([self] {
        if (self)
            Q_EMIT self->terminationRequested();
    });
}

QCoro::Task<> PaintWindowController::checkDiskAfterFocus(QPointer<PaintWindowController> self)
{
    co_await self->checkDiskOnFocus();
}

void PaintWindowController::commitText(bool cancelling)
{
    if (m_canvasView)
        m_canvasView->commitText(cancelling);
}

void PaintWindowController::wire()
{
    QPointer self(this);
    m_canvasView->setContextMenuProvider([self]() -> QMenu* { return self ? self->makeContextMenu() : nullptr; });
    connect(m_canvasView, &WindowCanvasView::zoomChanged, this, [this] {
        m_horizontalRuler->update();
        m_verticalRuler->update();
        refreshState();
    });
    connect(m_canvasView, &WindowCanvasView::cursorMoved, this, [this](std::optional<PixelPoint> point) {
        m_statusBar->setCursorPixel(point);
        m_horizontalRuler->setCursorPixel(point ? std::optional<qint64>(point->x) : std::nullopt);
        m_verticalRuler->setCursorPixel(point ? std::optional<qint64>(point->y) : std::nullopt);
    });
    connect(m_canvasView, &WindowCanvasView::deleteRequested, this, [this] { perform(PaintCommand::deleteSelection); });
    connect(m_canvasView, &WindowCanvasView::canvasResizePreview, this, [this](std::optional<PixelSize> size) {
        const PixelSize shown = size.value_or(PixelSize{m_document->canvas().width(), m_document->canvas().height()});
        m_statusBar->setImageSize(shown.width, shown.height);
    });
    connect(m_canvasView, &WindowCanvasView::canvasResizeRequested, this, &PaintWindowController::requestCanvasResize);
    connect(m_canvasView, &WindowCanvasView::textEditingChanged, this, [this](bool editing) {
        setTextOptionsVisible(editing);
        m_quickAccessBar->apply(commandState(), textEditorUndoState());
    });
    connect(m_canvasView, &WindowCanvasView::screenSampleRequested, this,
            &PaintWindowController::sampleScreenForEyedropper);
    connect(m_canvasView, &WindowCanvasView::cursorMoved, this, &PaintWindowController::pointerMoved);
    connect(m_document.get(), &PaintDocument::colorPicked, this, [this](RGBA color, bool secondary) {
        setColor(color, secondary ? ColorWell::secondary : ColorWell::primary);
    });
    // The scroll view outlives documents: its connections are made once.
    connect(m_scrollView, &WindowScrollView::backgroundClicked, this, &PaintWindowController::backgroundClicked,
            Qt::UniqueConnection);
}

void PaintWindowController::wireRibbon()
{
    for (WindowRulerView* ruler : {m_horizontalRuler, m_verticalRuler})
        connect(ruler, &WindowRulerView::unitRequested, this, &PaintWindowController::requestRulerUnit);

    QPointer self(this);
    m_ribbon->setAutoGridStep([self] { return self ? self->m_canvasView->zoom().gridStep() : 1; });
    m_ribbon->setRecentFilesMenuFactory([self] {
        auto menu = std::make_unique<QMenu>();
        menu->setObjectName(QStringLiteral("paint.recentFilesMenu"));
        if (self)
            self->populateRecentFilesMenu(menu.get());
        return menu;
    });
    connect(m_ribbon, &WindowRibbonView::commandTriggered, this, &PaintWindowController::perform);
    connect(m_ribbon, &WindowRibbonView::gridSpacingChanged, this, [this](const GridSpacing& spacing) {
        if (spacing == m_settings.gridSpacing)
            return;
        PaintSettings settings = m_settings;
        settings.gridSpacing = spacing;
        changeViewSettings(settings);
    });
    connect(m_ribbon, &WindowRibbonView::toolSelected, this, [this](PaintToolKind tool) {
        commitText(false);
        m_document->selectTool(tool);
        refreshState();
    });
    connect(m_ribbon, &WindowRibbonView::shapeSelected, this, [this](ShapeKind shape) {
        commitText(false);
        m_document->selectShape(shape);
        refreshState();
    });
    connect(m_ribbon, &WindowRibbonView::brushSelected, this, [this](BrushKind brush) {
        m_lastBrush = brush;
        commitText(false);
        m_document->selectBrush(brush);
        refreshState();
    });
    connect(m_ribbon, &WindowRibbonView::thicknessSelected, this, [this](int thickness) {
        ToolContext context = m_document->context();
        // The pencil has its own few sizes; the other size stays as it was.
        if (m_document->tool() == PaintToolKind::pencil)
            context.pencilSize = std::clamp(thickness, 1, 4);
        else
            context.brushSize = thickness;
        m_document->setContext(context);
        refreshState();
    });
    connect(m_ribbon, &WindowRibbonView::tipSelected, this, [this](BrushTip tip) {
        ToolContext context = m_document->context();
        (m_document->tool() == PaintToolKind::pencil ? context.pencilTip : context.brushTip) = tip;
        m_document->setContext(context);
        refreshState();
    });
    connect(m_ribbon, &WindowRibbonView::outlineChanged, this, [this](std::optional<ShapeTexture> texture) {
        // A shape keeps an outline or a fill: never neither.
        const ShapeFill fill = m_document->shapeFill();
        if (!texture) {
            m_document->setShapeFill(fill == ShapeFill::outline ? ShapeFill::outline : ShapeFill::interiorOnly);
        } else {
            m_document->setShapeFill(fill == ShapeFill::outline ? ShapeFill::outline : ShapeFill::filledWithSecondary);
            ToolContext context = m_document->context();
            context.outlineTexture = *texture;
            m_document->setContext(context);
        }
        refreshState();
    });
    connect(m_ribbon, &WindowRibbonView::fillChanged, this, [this](std::optional<ShapeTexture> texture) {
        const ShapeFill fill = m_document->shapeFill();
        if (!texture) {
            m_document->setShapeFill(ShapeFill::outline);
        } else {
            m_document->setShapeFill(fill == ShapeFill::interiorOnly ? ShapeFill::interiorOnly
                                                                     : ShapeFill::filledWithSecondary);
            ToolContext context = m_document->context();
            context.fillTexture = *texture;
            m_document->setContext(context);
        }
        refreshState();
    });
    connect(m_ribbon, &WindowRibbonView::wellSelected, this, [this](ColorWell well) {
        m_activeWell = well;
        refreshState();
    });
    connect(m_ribbon, &WindowRibbonView::colorPicked, this, &PaintWindowController::setColor);
    connect(m_ribbon, &WindowRibbonView::editColorsRequested, this, [this] { perform(PaintCommand::editColors); });
    connect(m_ribbon, &WindowRibbonView::tabSelected, this, [this](RibbonTab tab) {
        // Reported even when unchanged: a click on the current tab expands a collapsed ribbon.
        PaintSettings settings = m_settings;
        settings.activeRibbonTab = tab;
        settings.ribbonCollapsed = false;
        changeViewSettings(settings);
    });
    connect(m_ribbon, &WindowRibbonView::collapseToggled, this, [this] {
        PaintSettings settings = m_settings;
        settings.ribbonCollapsed = !settings.ribbonCollapsed;
        changeViewSettings(settings);
    });
}

void PaintWindowController::changeViewSettings(const PaintSettings& settings)
{
    setSettings(settings);
    Q_EMIT viewSettingsChanged(m_settings);
}

void PaintWindowController::requestRulerUnit(LengthUnit unit)
{
    if (unit == m_settings.rulerUnit)
        return;
    PaintSettings settings = m_settings;
    settings.rulerUnit = unit;
    changeViewSettings(settings);
}

void PaintWindowController::backgroundClicked(bool secondary)
{
    if (m_document->tool() == PaintToolKind::eyedropper)
        sampleScreenForEyedropper(secondary);
}

void PaintWindowController::textEditorDidChange()
{
    if (!m_canvasView->isEditingText())
        return;
    m_quickAccessBar->apply(commandState(), textEditorUndoState());
    QTimer::singleShot(0, this, [this] { m_quickAccessBar->apply(commandState(), textEditorUndoState()); });
}

}  // namespace qv::paintapp

#include "moc_PaintWindowController.cpp"
