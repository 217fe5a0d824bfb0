#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QColor>
#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>

#include "PaintApp/ImagePropertiesSheet.h"
#include "PaintCore/PixelSize.h"
#include "PaintCore/RGBA.h"

class QPrinter;
#include "PaintCore/ImageFormat.h"
#include "QuorvelleCore/Documents/DiskChangeAnswer.h"

class QWidget;

namespace qv::paintapp {

/// Everything the paint window asks the user or tells them in a box: the unsaved-changes question, the question
/// before stopping an image that is being opened, confirmations, error alerts and the open panel. The window asks
/// through this one interface, so the program (`windowModal()`) and a test decide how they are put. Boxes are
/// window-modal over `window`; without a window on screen an error is skipped, a confirmation answers no and the
/// save question cancels. Main thread only.
class PaintWindowQuestions {
public:
    enum class SaveAnswer { save, dontSave, cancel };

    /// What the save panel offers: the formats as its file types, the one chosen first, the name and folder.
    struct SavePanel {
        QList<paint::ImageFormat> formats;
        paint::ImageFormat selected = paint::ImageFormat::png;
        QString name;
        QString folder;
    };
    /// The save panel's answer: the path as confirmed and the file type chosen last.
    struct SaveChoice {
        QString path;
        paint::ImageFormat selected = paint::ImageFormat::png;
    };

    virtual ~PaintWindowQuestions() = default;

    /// Save, Don't Save or Cancel, with `informative` under the question.
    virtual QCoro::Task<SaveAnswer> askToSave(QPointer<QWidget> window, QString informative) = 0;
    /// Whether to stop the image being opened so that the window closes (the program quits, when `quitting`).
    virtual QCoro::Task<bool> askToStopOpening(QPointer<QWidget> window, bool quitting) = 0;
    /// OK (true) or Cancel.
    virtual QCoro::Task<bool> confirm(QPointer<QWidget> window, QString message, QString informative) = 0;
    /// Returns once dismissed.
    virtual QCoro::Task<> showError(QPointer<QWidget> window, QString message, std::optional<QString> informative) = 0;
    /// The open panel, application-modal, offering the image formats: the chosen file's path, or none.
    virtual QCoro::Task<std::optional<QString>> chooseFileToOpen(QPointer<QWidget> window) = 0;
    /// The save panel, application-modal: none when cancelled (and by default).
    virtual QCoro::Task<std::optional<SaveChoice>> chooseSaveDestination(QPointer<QWidget> window, SavePanel panel);
    /// Reload, Keep Mine or Cancel for the document's file `fileName` changed on disk; cancel by default.
    virtual QCoro::Task<DiskChangeAnswer> askAboutDiskChange(QPointer<QWidget> window, QString fileName);

    /// What the size dialog's fields held when OK was chosen, as typed; the caller reads them.
    struct SizeAnswer {
        QString width;
        QString height;
        bool smooth = false;
    };
    /// The application-modal size dialog titled `title`, its fields showing `current`; none on Cancel. These
    /// image and colour dialogs answer nothing unless an implementation puts them.
    virtual QCoro::Task<std::optional<SizeAnswer>> askForSize(QPointer<QWidget> window, QString title,
                                                              paint::PixelSize current, bool showsSmooth);
    /// The image properties sheet: its answer as `ImagePropertiesSheet::run` gives it.
    virtual QCoro::Task<std::optional<paint::PixelSize>> askImageProperties(QPointer<QWidget> window,
                                                                            ImagePropertiesSheet::Input input);
    /// The colour editor sheet: the chosen opaque colour on OK, none on Cancel. `onAddCustom` stores a colour in
    /// the custom palette at once and answers the palette's colours.
    using AddCustomColor = std::function<QList<paint::RGBA>(paint::RGBA)>;
    virtual QCoro::Task<std::optional<paint::RGBA>> editColor(QPointer<QWidget> window, paint::RGBA initial,
                                                              QList<paint::RGBA> custom, AddCustomColor onAddCustom);

    /// The print panel over `window` for `printer`: true to print. Page setup edits `printer` in place.
    virtual QCoro::Task<bool> preparePrinter(QPointer<QWidget> window, QPrinter* printer);
    virtual QCoro::Task<> setUpPage(QPointer<QWidget> window, QPrinter* printer);
    /// A colour picked anywhere on the screen; none when the pick is cancelled (and by default).
    virtual QCoro::Task<std::optional<QColor>> sampleScreenColor(QPointer<QWidget> window);

    /// The program's questions: window-modal boxes and the file panel.
    static std::shared_ptr<PaintWindowQuestions> windowModal();
};

}  // namespace qv::paintapp
