#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include <QImage>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QUrl>

#include <QCoro/QCoroTask>

#include "ImageIO/PaintFile.h"
#include "PaintApp/DroppedImageSource.h"
#include "PaintApp/PaintGlyph.h"
#include "PaintApp/PaintWindowQuestions.h"
#include "PaintApp/PaintWindowViews.h"
#include "PaintCore/BrushKind.h"
#include "PaintCore/ColorWell.h"
#include "PaintCore/CustomPalette.h"
#include "PaintCore/FloatingTransform.h"
#include "PaintCore/ImageFormat.h"
#include "PaintCore/PaintCommand.h"
#include "PaintCore/PaintCommandState.h"
#include "PaintCore/PaintRules.h"
#include "PaintCore/PaintSettings.h"
#include "PaintCore/PixelSize.h"
#include "PaintCore/QuickAccessBar.h"
#include "PaintCore/RGBA.h"
#include "PaintCore/RibbonState.h"
#include "QuorvelleCore/Documents/DiskChangeAnswer.h"
#include "QuorvelleCore/Documents/FileStamp.h"
#include "QuorvelleCore/Documents/RecentFiles.h"
#include "QuorvelleCore/Keys/ModifierCombo.h"
#include "QuorvelleCore/Keys/ShortcutPolicy.h"
#include "QuorvelleCoreUI/FilePromiseReceiving.h"

class QAction;
class QMenu;
class QMenuBar;
class QPrinter;
class QTimer;
class QVBoxLayout;

namespace qv::paint {
class Canvas;
}

namespace qv::paintapp {

class BusyTask;
class OpeningReadAhead;
struct OpenedFile;
class PaintDocument;
class PaintDocumentWindow;
class PaintPasteboard;
class ProgressSheet;

/// The controller of the paint program's one window: it owns the document, the window and every view in it,
/// applies the view settings, pushes one consistent state into the views, title and edited mark after every
/// change, carries the busy state that freezes the window during long operations, and answers the window's
/// close requests and the application's termination. Main thread only.
class PaintWindowController final : public QObject {
    Q_OBJECT
public:
    enum class TerminateReply { now, cancel, later };

    /// Content size in points; a smaller saved frame is enlarged to the minimum.
    static constexpr QSize defaultContentSize{1280, 800};
    static constexpr QSize minimumContentSize{620, 620};
    static constexpr int statusBarHeight = 24;
    static constexpr int textOptionsBarHeight = 24;
    static QString frameAutosaveName() { return QStringLiteral("PaintWindow"); }

    /// Reads a document file on the I/O pool.
    using DocumentReader = std::function<Expected<image::PaintFile::Document, image::PaintFileError>(const QString&)>;

    /// Builds the window (not shown) around `document`. `pasteboard` is the process's clipboard inspector;
    /// without one the clipboard never offers anything. `questions` puts the close question; without them (the
    /// dialogs come later) the answer is always no, so nothing is ever closed over unsaved work. `readDocument`
    /// reads the files the window opens; without it `PaintFile::readDocument` does.
    PaintWindowController(std::unique_ptr<PaintDocument> document, const paint::PaintSettings& settings,
                          std::shared_ptr<PaintPasteboard> pasteboard = {},
                          std::shared_ptr<PaintWindowQuestions> questions = {}, DocumentReader readDocument = {},
                          QObject* parent = nullptr);
    ~PaintWindowController() override;

    PaintDocumentWindow* window() const;
    /// The window's menu bar, above the quick access bar; the application fills it.
    QMenuBar* menuBar() const { return m_menuBar; }
    PaintDocument& document() const { return *m_document; }
    WindowCanvasView* canvasView() const { return m_canvasView; }

    /// Makes `document` the window's document with a fresh canvas view, keeping zoom, grid and text options.
    void adopt(std::unique_ptr<PaintDocument> document);

    const paint::PaintSettings& settings() const { return m_settings; }
    /// Keeps the settings validated and applies them.
    void setSettings(const paint::PaintSettings& settings);
    void applyViewSettings();
    void refreshState();

    // Busy state.
    bool isBusy() const { return m_isBusy; }
    void setBusy(bool busy);
    BusyTask* busyTask() const { return m_busyTask.get(); }
    bool isAskingBeforeClosing() const { return m_isAskingBeforeClosing; }
    bool isOpeningImage() const { return m_isOpeningImage; }
    qint64 failedSaveCount() const { return m_failedSaveCount; }
    bool hasAnsweredUnsavedPrompt() const { return m_hasAnsweredUnsavedPrompt; }
    /// A close or quit question allowed closing; never undone in the window's life.
    void setAnsweredUnsavedPrompt() { m_hasAnsweredUnsavedPrompt = true; }

    // Derived state.
    paint::PaintCommandState commandState() const;
    paint::RibbonState ribbonState() const;
    std::optional<paint::QuickAccessBar::TextEditorState> textEditorUndoState() const;
    /// The canvas pixel at the top left of the visible area, never negative.
    paint::PixelPoint visibleOrigin() const;
    paint::PaintRules::PasteSource pasteboardSource() const;
    QList<QUrl> pasteboardFileUrls() const;

    // Colours, palette, brush and recent files.
    void setColor(paint::RGBA color, paint::ColorWell well);
    void setTransparentSelection(bool transparent);
    paint::ColorWell activeWell() const { return m_activeWell; }
    void setActiveWell(paint::ColorWell well) { m_activeWell = well; }
    paint::BrushKind lastBrush() const { return m_lastBrush; }
    void setLastBrush(paint::BrushKind brush) { m_lastBrush = brush; }
    const paint::CustomPalette& customPalette() const { return m_customPalette; }
    void setCustomPalette(const paint::CustomPalette& palette);
    const RecentFiles& recentFiles() const { return m_recentFiles; }
    void setRecentFiles(const RecentFiles& files);

    // The suite's shortcut policy and language.
    ModifierCombo primaryModifier() const { return m_primaryModifier; }
    const ShortcutPolicy& shortcutPolicy() const { return m_shortcutPolicy; }
    void setShortcutPolicy(const ShortcutPolicy& policy);
    /// Relabels the ribbon, status bar, text options bar and quick access bar.
    void applyLanguage();

    // The document's file on disk.
    const std::optional<FileStamp>& diskStamp() const { return m_diskStamp; }
    void setDiskStamp(std::optional<FileStamp> stamp) { m_diskStamp = std::move(stamp); }

    // Close and quit.
    /// The window's close request: whether it may close now.
    bool windowShouldClose();
    TerminateReply replyToTermination();
    /// The quit command and the quit event: `onDecision` learns whether quitting goes on.
    void requestQuit(std::function<void(bool)> onDecision = {});
    void toggleFullScreen();

    // The progress panel and the questions.
    /// After the progress delay (or at once) the panel shows, unless hidden first.
    void showProgress(bool immediately);
    /// Shows the panel now with `text`.
    void showProgressSheet(const QString& text);
    /// Refused while held by a close question or while an alert sits on the panel.
    void hideProgress();
    bool isShowingProgress() const { return !m_progressSheet.isNull(); }
    bool isProgressScheduled() const { return m_progressScheduled; }
    QString progressText() const;
    bool isProgressHeld() const { return m_progressHeld; }
    /// How long an operation runs before the panel shows; none: never on its own.
    void setProgressDelay(std::optional<std::chrono::milliseconds> delay) { m_progressDelay = delay; }
    /// An alert with one button over the window (the panel, while it shows); skipped without a window.
    QCoro::Task<> showError(QString message, std::optional<QString> informative = std::nullopt);
    /// OK or Cancel; no without a window.
    QCoro::Task<bool> confirm(QString message, QString informative);
    /// Whether the document may be replaced or closed: after the unsaved-changes question when it is dirty.
    QCoro::Task<bool> confirmDiscardingChanges();

    // Saving, as the questions need it.
    struct SaveDestination {
        QUrl url;
        paint::ImageFormat format = paint::ImageFormat::png;
    };
    /// Saves onto the document's file, or through the save panel for an untitled document: whether it saved.
    QCoro::Task<bool> saveDocument();
    /// The save panel's answer; none when cancelled.
    QCoro::Task<std::optional<SaveDestination>> askForDestination(std::optional<paint::ImageFormat> fixedFormat);
    /// Writes the document to `destination`, after the questions it needs: whether it was written.
    QCoro::Task<bool> performSave(SaveDestination destination);
    /// Save: onto the document's file, or through the save panel; nothing while busy.
    void paintSave();
    /// Save As: the save panel first, then the save; nothing while busy.
    void paintSaveAs();
    /// The save panel for one format (Save as PNG ...), then the save; nothing while busy.
    void saveAsFormat(paint::ImageFormat format);
    /// Saves to `destination` as a busy operation; nothing while busy.
    void save(SaveDestination destination);

    // The document's file changed by another program.
    /// Whether the document's file differs from its stamp; false without a file, a stamp or a readable file.
    bool fileChangedOnDisk() const;
    /// Reload, Keep Mine or Cancel; cancel without a window on screen.
    QCoro::Task<DiskChangeAnswer> askAboutDiskChange();

    // Files.
    /// A new blank image of the settings' size, after the unsaved-changes question.
    void newImage();
    /// The open panel, after the unsaved-changes question, then the chosen file.
    void openWithPanel();
    /// Opens `url` after the unsaved-changes question; a request while busy is dropped.
    QCoro::Task<> open(QUrl url);
    /// The next open takes this read of its file instead of reading it again, when it opens that file; any open
    /// drops it.
    void takeReadAhead(std::shared_ptr<OpeningReadAhead> ahead) { m_readAhead = std::move(ahead); }
    /// Makes the picture of `url`, already read without error, the window's document at once, as an open of it
    /// would; for a window whose document is untouched.
    void adoptOpened(const QUrl& url, OpenedFile& opened);
    /// Reads and decodes off the GUI thread, for pasting; the document is left alone.
    QCoro::Task<Expected<image::PixelImage, image::PaintFileError>> readImage(QString path);
    QCoro::Task<Expected<image::PixelImage, image::PaintFileError>> decodeImage(QByteArray bytes);
    /// Action of the recent-files items: opens the item's file, or forgets a file that is gone.
    void openRecentFile(const QAction* item);
    void clearRecentFiles();
    /// Opens or pastes what was dropped onto the window, as the document's state decides.
    void handleDrop(const DroppedImageSource& source);
    /// How long a dropped image's data may take to arrive as a file; none: no limit.
    void setPromiseDeadline(std::optional<std::chrono::milliseconds> deadline) { m_promiseDeadline = deadline; }

    // Commands.
    /// The one entry of every command, whichever control issued it: the in-place text editor takes its own
    /// first; a command the state does not enable does nothing.
    void perform(paint::PaintCommand command);
    /// Action of every command menu item: the command its data names; anything else does nothing.
    void performCommand(const QAction* item);
    /// Action of the grid-spacing items: the spacing their data names.
    void setGridSpacing(const QAction* item);
    /// Enables the item, sets its check mark and retitles undo and redo; answers whether it is enabled.
    bool validateMenuItem(QAction* item);
    /// The canvas context menu, deleted once it closes; null when nothing in it would be enabled.
    QMenu* makeContextMenu();
    /// Where the context menu's symbols come from; the system's table by default.
    void setSymbolLookup(PaintGlyph::SymbolLookup symbols) { m_symbols = std::move(symbols); }

    // Image commands: each acts on the selection when there is one, else on the whole canvas.
    void crop();
    void resizeImage();
    void resizeCanvas();
    void showImageProperties();
    /// Clockwise by 90, 180 or 270 degrees.
    void rotate(int degrees);
    void flip(bool horizontal);
    /// Turns or mirrors the selection; false when there is none (true also when busy and nothing was done).
    bool transformSelection(const QString& label, const paint::FloatingTransform& transform);
    /// The one way a whole-canvas transform is carried out: holds the window busy, shows the progress panel at
    /// once for large images and replaces the canvas as one undo step under `label`. `transform` captures
    /// values only, since a large one runs on a worker. Nothing while busy.
    void run(const QString& label, std::optional<paint::PixelSize> targetSize,
             std::function<paint::Canvas(const paint::Canvas&)> transform);
    struct SizeChoice {
        paint::PixelSize size;
        bool smooth = false;
    };
    /// The size dialog; a size that does not read or is out of limits is reported and answers none.
    QCoro::Task<std::optional<SizeChoice>> askForSize(QString title, bool showsSmooth);
    QCoro::Task<> reportInvalidSize();

    // Printing: one page, the image fitted into the printable area and centred.
    /// Print and print preview: the print panel over the window on a copy of `printInfo`, kept after a print.
    void print();
    void pageSetup();
    /// The window's own print settings, made on first use.
    QPrinter& printInfo();

    // Edit commands.
    /// The colour editor on the active well's colour: OK puts the colour into the custom palette and the well.
    void editColors();
    /// Puts the selection's pixels on the clipboard as one PNG; nothing without a selection.
    void paintCopy();
    /// Copy, then, when something was copied, deletes the selection.
    void paintCut();
    /// Pastes the clipboard's image or first image file at the visible origin, read and decoded off the GUI
    /// thread as a busy operation; nothing while busy.
    void paintPaste();
    /// The open panel, then the chosen file pasted at the visible origin; Paste From and Import.
    void pasteFrom();
    /// Picks a colour anywhere on the screen into `well`; nothing while busy or while a pick runs.
    void sampleScreenColor(paint::ColorWell well);
    /// Samples a colour anywhere on the screen for the eyedropper, into the primary or secondary colour.
    void sampleScreenForEyedropper(bool secondary);
    bool isSamplingScreen() const { return m_isSamplingScreen; }

    // View commands.
    void zoomIn();
    void zoomOut();
    void zoomNormal();
    /// The whole canvas in the visible area less a margin, scrolled to its top-left.
    void zoomToFit();
    /// Zoom steps (positive in) keeping the canvas point under `around` (canvas view points) where it is, as far
    /// as scrolling allows.
    void zoom(int steps, QPointF around);
    /// Shows the text options bar with the document's options, or hides it.
    void setTextOptionsVisible(bool visible);
    /// A unit chosen in a ruler: stored and reported when it differs.
    void requestRulerUnit(qv::paint::LengthUnit unit);
    /// A click on the empty area around the canvas: samples the screen only while the eyedropper is chosen.
    void backgroundClicked(bool secondary);

    // Work the views and the document's signals call in.
    /// Fills a recent files menu: the ribbon's File menu or the main menu's, as it opens.
    void populateRecentFilesMenu(QMenu* menu);
    /// A canvas-handle drag ended on a new size: stretch the image to it or resize the canvas.
    void requestCanvasResize(qv::paint::PixelSize size, bool stretching);
    /// When the file changed and the window is not busy: the question, then reload or keep the window's image.
    QCoro::Task<> checkDiskOnFocus();
    void commitText(bool cancelling);
    void wire();
    void wireRibbon();
    void textEditorDidChange();
    /// The close or quit question; answers whether closing may go on. It clears the question's busy state.
    QCoro::Task<bool> askBeforeClosing(bool quitting);

Q_SIGNALS:
    /// After the window has closed.
    void closed();
    /// An allowed quit asks the application to terminate.
    void terminationRequested();
    void viewSettingsChanged(const qv::paint::PaintSettings& settings);
    void recentFilesChanged(const qv::RecentFiles& files);
    void customPaletteChanged(const qv::paint::CustomPalette& palette);
    /// The window's edited mark changed.
    void editedChanged(bool edited);
    /// A clipboard inspection completed.
    void pasteboardInspected();
    void closeQuestionAsked(bool quitting);
    /// The views were given the current state.
    void stateRefreshed();
    /// The pointer's canvas pixel for the status bar and rulers; none off the canvas.
    void pointerMoved(std::optional<qv::paint::PixelPoint> point);
    /// Screen sampling for the eyedropper began.
    void screenSampleStarted(bool secondary);
    /// A quit request was refused at once because a question is already open; the system beep sounded.
    void beeped();

private:
    void buildWindow();
    void buildLayout();
    /// Made at the first text box: the window shows without it until then.
    WindowTextOptionsBar* textOptionsBar();
    void installQuickAccessBar();
    void connectDocument();
    void applicationDidBecomeActive();
    void updatePasteboardHasImage();
    bool hasDialogOpen() const;
    void saveFrame();
    void toggleViewSetting(paint::PaintCommand command);
    /// Applies `settings` and reports them to the application, which stores the view fields.
    void changeViewSettings(const paint::PaintSettings& settings);
    static QCoro::Task<> closeAfterQuestion(QPointer<PaintWindowController> self);
    static QCoro::Task<> quitAfterQuestion(QPointer<PaintWindowController> self, std::function<void(bool)> onDecision);
    static QCoro::Task<> checkDiskAfterFocus(QPointer<PaintWindowController> self);
    static QCoro::Task<> saveAsAfterPanel(QPointer<PaintWindowController> self,
                                          std::optional<paint::ImageFormat> fixedFormat);
    static QCoro::Task<> runSave(QPointer<PaintWindowController> self, std::shared_ptr<BusyTask> task,
                                 std::optional<SaveDestination> destination);
    /// Whether the canvas has a pixel that is not fully opaque. A large canvas is scanned on the I/O pool over the
    /// shared canvas itself, never a copy; a small one here, where the scan costs less than the trip.
    QCoro::Task<bool> hasTransparency();
    void presentProgressSheet();
    /// The window the questions are put over; null when it is not on screen.
    QPointer<QWidget> questionHost() const;
    QCoro::Task<bool> confirmClosingBusy(std::shared_ptr<BusyTask> task, bool quitting);
    QCoro::Task<bool> confirmStoppingBusy(std::shared_ptr<BusyTask> task, bool quitting);
    std::shared_ptr<BusyTask> beginBusyOperation();
    /// Every busy operation ends here, on every path.
    void endBusyOperation(const std::shared_ptr<BusyTask>& task);
    static QCoro::Task<> newImageAfterQuestion(QPointer<PaintWindowController> self);
    static QCoro::Task<> openChosenFile(QPointer<PaintWindowController> self, std::shared_ptr<BusyTask> task);
    QCoro::Task<> load(QUrl url, std::shared_ptr<BusyTask> task);
    void recordRecent(const QString& path);
    /// A dropped image's data received as a file and read off the GUI thread; corrupt when nothing arrived.
    QCoro::Task<Expected<image::PixelImage, image::PaintFileError>>
    receivePromise(std::shared_ptr<FilePromiseReceiver> receiver);
    static QCoro::Task<> takeDrop(QPointer<PaintWindowController> self, DroppedImageSource source,
                                  paint::PaintRules::DropAction action, std::shared_ptr<BusyTask> task);

    static QCoro::Task<> resizeAfterAsking(QPointer<PaintWindowController> self, bool scaling);
    static QCoro::Task<> imagePropertiesFlow(QPointer<PaintWindowController> self);
    static QCoro::Task<> editColorsFlow(QPointer<PaintWindowController> self);
    /// Asks the clipboard again and follows its answer.
    void refreshPasteboard();
    bool copySelection();
    static QCoro::Task<> pasteFlow(QPointer<PaintWindowController> self, std::shared_ptr<BusyTask> task);
    static QCoro::Task<> pasteFromFlow(QPointer<PaintWindowController> self, std::shared_ptr<BusyTask> task);
    /// Pastes `image` at the visible origin; a canvas that would grow too large is reported and left alone.
    QCoro::Task<> pasteAtVisibleOrigin(image::PixelImage image);
    /// The limits an image keeps, for the alert that refuses a size beyond them: numbers as the language writes them.
    static QString sizeOutOfRangeMessage();
    static QCoro::Task<> sampleScreen(QPointer<PaintWindowController> self,
                                      std::function<void(PaintWindowController&, paint::RGBA)> apply);
    static QCoro::Task<> pageSetupFlow(QPointer<PaintWindowController> self);
    static QCoro::Task<> printFlow(QPointer<PaintWindowController> self, QImage image, paint::PixelSize size);
    static QCoro::Task<> runTransform(QPointer<PaintWindowController> self, QString label,
                                      std::optional<paint::PixelSize> targetSize,
                                      std::function<paint::Canvas(const paint::Canvas&)> transform,
                                      std::shared_ptr<BusyTask> task);

    std::shared_ptr<QPrinter> m_printInfo;
    std::unique_ptr<PaintDocument> m_document;
    std::unique_ptr<PaintDocumentWindow> m_window;
    WindowCanvasView* m_canvasView = nullptr;
    QMenuBar* m_menuBar = nullptr;
    WindowRibbonView* m_ribbon = nullptr;
    WindowQuickAccessBar* m_quickAccessBar = nullptr;
    WindowStatusBar* m_statusBar = nullptr;
    WindowTextOptionsBar* m_textOptionsBar = nullptr;
    QVBoxLayout* m_contentLayout = nullptr;
    WindowScrollView* m_scrollView = nullptr;
    WindowRulerView* m_horizontalRuler = nullptr;
    WindowRulerView* m_verticalRuler = nullptr;
    /// Where the canvas was scrolled, and at which zoom, when the window went to full screen: the window's first
    /// resize out of full screen scrolls back there, since the user scrolled the larger view meanwhile.
    struct ViewBeforeFullScreen {
        QPointF origin;
        int permille = 1000;
    };
    std::optional<ViewBeforeFullScreen> m_viewBeforeFullScreen;
    void restoreViewAfterFullScreen();
    bool m_statusBarShown = true;
    QPointer<ProgressSheet> m_progressSheet;
    QPointer<QTimer> m_progressTimer;
    bool m_progressScheduled = false;
    std::optional<std::chrono::milliseconds> m_progressDelay = std::chrono::milliseconds(200);
    /// Alerts shown while the panel was up: the panel stays under them.
    int m_alertsOverProgress = 0;
    bool m_progressHeld = false;
    std::optional<std::chrono::milliseconds> m_promiseDeadline = FilePromiseReceiving::defaultDeadline;
    DocumentReader m_documentReader;
    std::shared_ptr<OpeningReadAhead> m_readAhead;
    bool m_isBusy = false;
    std::shared_ptr<BusyTask> m_busyTask;
    qint64 m_failedSaveCount = 0;
    bool m_isOpeningImage = false;
    bool m_isAskingBeforeClosing = false;
    paint::ColorWell m_activeWell = paint::ColorWell::primary;
    std::shared_ptr<PaintPasteboard> m_pasteboard;
    std::shared_ptr<PaintWindowQuestions> m_questions;
    bool m_pasteboardHasImage = false;
    bool m_isSamplingScreen = false;
    paint::BrushKind m_lastBrush = paint::BrushKind::brush;
    paint::CustomPalette m_customPalette;
    RecentFiles m_recentFiles;
    bool m_hasAnsweredUnsavedPrompt = false;
    ModifierCombo m_primaryModifier = ModifierCombo::command;
    ShortcutPolicy m_shortcutPolicy;
    paint::PaintSettings m_settings;
    std::optional<FileStamp> m_diskStamp;
    bool m_edited = false;
    QList<QMetaObject::Connection> m_documentConnections;
    PaintGlyph::SymbolLookup m_symbols = PaintGlyph::systemSymbols();
};

}  // namespace qv::paintapp
