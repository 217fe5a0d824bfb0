#include "PaintApp/PaintWindowQuestions.h"

#include <QAbstractButton>
#include <QCoro/QCoroFuture>
#include <QCoro/QCoroSignal>
#include <QFileDialog>
#include <QFuture>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QPromise>
#include <QPushButton>

#include "PaintApp/ColorEditorSheet.h"
#include "PaintApp/SaveFormatAccessory.h"
#include "PaintApp/ScreenColorPicker.h"
#include "PaintApp/SizeDialog.h"
#include "PaintCore/ImageFormat.h"
#include "QuorvelleCore/Foundation/EnumTable.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCoreUI/SheetQuestion.h"
#include "QuorvelleCoreUI/SuiteFileDialog.h"

namespace qv::paintapp {

namespace {

using L::text;

QMessageBox* box(const char* objectName, QMessageBox::Icon icon, const QString& message, const QString& informative)
{
    auto* box = new QMessageBox(icon, QString(), message);
    // The program's name titles the alert: the message, a sentence, would be cut in the title bar and repeated.
    box->setWindowTitle(text("paint.window.title"));
    box->setObjectName(QString::fromLatin1(objectName));
    box->setAccessibleName(message);
    if (!informative.isEmpty())
        box->setInformativeText(informative);
    return box;
}

class WindowModalQuestions final : public PaintWindowQuestions {
public:
    QCoro::Task<SaveAnswer> askToSave(QPointer<QWidget> window, QString informative) override
    {
        if (!SheetQuestion::canShowOver(window))
            co_return SaveAnswer::cancel;
        QMessageBox* question =
            box("paint.unsavedQuestion", QMessageBox::Warning, text("paint.alert.unsavedTitle"), informative);
        const QList<QAbstractButton*> buttons{
            question->addButton(text("paint.alert.save"), QMessageBox::AcceptRole),
            question->addButton(text("paint.alert.dontSave"), QMessageBox::DestructiveRole),
            question->addButton(text("paint.dialog.cancel"), QMessageBox::RejectRole),
        };
        question->setDefaultButton(qobject_cast<QPushButton*>(buttons[0]));
        question->setEscapeButton(buttons[2]);
        const int chosen = co_await SheetQuestion::ask(question, buttons, window);
        co_return chosen == 0 ? SaveAnswer::save : chosen == 1 ? SaveAnswer::dontSave : SaveAnswer::cancel;
    }

    QCoro::Task<bool> askToStopOpening(QPointer<QWidget> window, bool quitting) override
    {
        if (!SheetQuestion::canShowOver(window))
            co_return false;
        QMessageBox* question = box("paint.stopOpeningQuestion", QMessageBox::Warning,
                                    text(quitting ? "paint.alert.busyQuitTitle" : "paint.alert.busyCloseTitle"),
                                    text("paint.alert.busyOpeningMessage"));
        const QList<QAbstractButton*> buttons{
            question->addButton(text(quitting ? "paint.alert.quit" : "paint.alert.close"), QMessageBox::AcceptRole),
            question->addButton(text("paint.dialog.cancel"), QMessageBox::RejectRole),
        };
        question->setEscapeButton(buttons[1]);
        co_return co_await SheetQuestion::ask(question, buttons, window) == 0;
    }

    QCoro::Task<bool> confirm(QPointer<QWidget> window, QString message, QString informative) override
    {
        if (!SheetQuestion::canShowOver(window))
            co_return false;
        QMessageBox* question = box("paint.confirmation", QMessageBox::Warning, message, informative);
        const QList<QAbstractButton*> buttons{
            question->addButton(text("paint.dialog.ok"), QMessageBox::AcceptRole),
            question->addButton(text("paint.dialog.cancel"), QMessageBox::RejectRole),
        };
        question->setEscapeButton(buttons[1]);
        co_return co_await SheetQuestion::ask(question, buttons, window) == 0;
    }

    QCoro::Task<> showError(QPointer<QWidget> window, QString message, std::optional<QString> informative) override
    {
        if (!SheetQuestion::canShowOver(window))
            co_return;
        QMessageBox* alert = box("paint.errorAlert", QMessageBox::Warning, message, informative.value_or(QString()));
        const QList<QAbstractButton*> buttons{alert->addButton(text("paint.dialog.ok"), QMessageBox::AcceptRole)};
        (void)co_await SheetQuestion::ask(alert, buttons, window);
    }

    QCoro::Task<std::optional<QString>> chooseFileToOpen(QPointer<QWidget> window) override
    {
        QStringList patterns;
        // Every name a picture of each format goes by, not only the one new files get: a "foto.jpeg" is listed.
        for (paint::ImageFormat format : qv::allCases<paint::ImageFormat>())
            for (const QString& extension : paint::imageFormatExtensions(format))
                patterns.append(QStringLiteral("*.") + extension);
        auto* panel = new ui::SuiteFileDialog(window ? window->window() : nullptr);
        panel->setObjectName(QStringLiteral("paint.openPanel"));
        panel->setWindowModality(Qt::ApplicationModal);
        panel->setFileMode(QFileDialog::ExistingFile);
        panel->setAcceptMode(QFileDialog::AcceptOpen);
        const auto filter = [patterns]() -> QString {
            return text("paint.dialog.images") + QStringLiteral(" (") + patterns.join(u' ') + u')';
        };
        panel->setNameFilter(filter());
        ui::followSuiteLocale(*panel, [filter](QFileDialog& p) {
            p.setAccessibleName(text("paint.menu.open"));
            ui::relabelNameFilters(p, {filter()});
        });
        auto promise = std::make_shared<QPromise<std::optional<QString>>>();
        promise->start();
        QFuture<std::optional<QString>> chosen = promise->future();
        QObject::connect(panel, &QDialog::finished, panel, [panel, promise](int result) {
            const QStringList files = panel->chosenFiles();
            promise->addResult(result == QDialog::Accepted && !files.isEmpty() ? std::optional(files.first())
                                                                               : std::nullopt);
            promise->finish();
            panel->deleteLater();
        });
        panel->open();
        co_return co_await chosen;
    }

    QCoro::Task<std::optional<SizeAnswer>> askForSize(QPointer<QWidget> window, QString title, paint::PixelSize current,
                                                      bool showsSmooth) override
    {
        QPointer<SizeDialog> dialog = new SizeDialog(title, current, showsSmooth, window ? window->window() : nullptr);
        dialog->open();
        const int result = co_await qCoro(dialog.data(), &QDialog::finished);
        if (!dialog)
            co_return std::nullopt;
        dialog->deleteLater();
        if (result != QDialog::Accepted)
            co_return std::nullopt;
        co_return SizeAnswer{dialog->widthText(), dialog->heightText(), dialog->isSmooth()};
    }

    QCoro::Task<std::optional<paint::PixelSize>> askImageProperties(QPointer<QWidget> window,
                                                                    ImagePropertiesSheet::Input input) override
    {
        co_return co_await ImagePropertiesSheet::run(window, std::move(input));
    }

    QCoro::Task<std::optional<paint::RGBA>> editColor(QPointer<QWidget> window, paint::RGBA initial,
                                                      QList<paint::RGBA> custom, AddCustomColor onAddCustom) override
    {
        co_return co_await ColorEditorSheet::run(window, initial, std::move(custom), std::move(onAddCustom));
    }

    QCoro::Task<bool> preparePrinter(QPointer<QWidget> window, QPrinter* printer) override
    {
        if (!SheetQuestion::canShowOver(window))
            co_return false;
        QPointer<QPrintDialog> panel = new QPrintDialog(printer, window->window());
        panel->setObjectName(QStringLiteral("paint.printPanel"));
        panel->setAccessibleName(text("paint.command.print"));
        panel->setWindowModality(Qt::WindowModal);
        panel->open();
        const int result = co_await qCoro(panel.data(), &QDialog::finished);
        if (panel)
            panel->deleteLater();
        co_return result == QDialog::Accepted;
    }

    QCoro::Task<> setUpPage(QPointer<QWidget> window, QPrinter* printer) override
    {
        if (!SheetQuestion::canShowOver(window))
            co_return;
        QPointer<QPageSetupDialog> panel = new QPageSetupDialog(printer, window->window());
        panel->setObjectName(QStringLiteral("paint.pageSetupPanel"));
        panel->setAccessibleName(text("paint.command.pageSetup"));
        panel->setWindowModality(Qt::WindowModal);
        panel->open();
        (void)co_await qCoro(panel.data(), &QDialog::finished);
        if (panel)
            panel->deleteLater();
    }

    QCoro::Task<std::optional<QColor>> sampleScreenColor(QPointer<QWidget>) override
    {
        auto* picker = new ScreenColorPicker;
        auto promise = std::make_shared<QPromise<std::optional<QColor>>>();
        promise->start();
        QFuture<std::optional<QColor>> picked = promise->future();
        QObject::connect(picker, &ScreenColorPicker::finished, picker, [promise](std::optional<QColor> color) {
            promise->addResult(color);
            promise->finish();
        });
        picker->begin();
        co_return co_await picked;
    }

    QCoro::Task<std::optional<SaveChoice>> chooseSaveDestination(QPointer<QWidget> window, SavePanel request) override
    {
        auto* panel = new ui::SuiteFileDialog(window ? window->window() : nullptr);
        panel->setObjectName(QStringLiteral("paint.savePanel"));
        panel->setWindowModality(Qt::ApplicationModal);
        panel->setFileMode(QFileDialog::AnyFile);
        panel->setAcceptMode(QFileDialog::AcceptSave);
        // The accessory renames the typed name; the platform's own panel has no field to rename.
        panel->setOption(QFileDialog::DontUseNativeDialog);
        if (!request.folder.isEmpty())
            panel->setFolder(request.folder);
        auto* accessory = new SaveFormatAccessory(request.formats, request.selected, panel);
        accessory->attach(panel);
        ui::followSuiteLocale(*panel, [accessory](QFileDialog& p) {
            p.setAccessibleName(text("paint.menu.saveAs"));
            accessory->relabel(p);
        });
        panel->selectFile(request.name);
        auto promise = std::make_shared<QPromise<std::optional<SaveChoice>>>();
        promise->start();
        QFuture<std::optional<SaveChoice>> chosen = promise->future();
        QObject::connect(panel, &QDialog::finished, panel, [panel, accessory, promise](int result) {
            const QStringList files = panel->chosenFiles();
            promise->addResult(result == QDialog::Accepted && !files.isEmpty()
                                   ? std::optional(SaveChoice{files.first(), accessory->selected()})
                                   : std::nullopt);
            promise->finish();
            panel->deleteLater();
        });
        panel->open();
        co_return co_await chosen;
    }

    QCoro::Task<DiskChangeAnswer> askAboutDiskChange(QPointer<QWidget> window, QString fileName) override
    {
        if (!SheetQuestion::canShowOver(window))
            co_return DiskChangeAnswer::cancel;
        QMessageBox* question =
            box("paint.diskChangeQuestion", QMessageBox::Warning, text("paint.alert.diskChanged.title").arg(fileName),
                text("paint.alert.diskChanged.message"));
        const QList<QAbstractButton*> buttons{
            question->addButton(text("paint.alert.diskChanged.reload"), QMessageBox::AcceptRole),
            question->addButton(text("paint.alert.diskChanged.keepMine"), QMessageBox::DestructiveRole),
            question->addButton(text("paint.dialog.cancel"), QMessageBox::RejectRole),
        };
        question->setEscapeButton(buttons[2]);
        const int chosen = co_await SheetQuestion::ask(question, buttons, window);
        co_return chosen == 0 ? DiskChangeAnswer::reload
        : chosen == 1         ? DiskChangeAnswer::keepMine
                              : DiskChangeAnswer::cancel;
    }
};

}  // namespace

QCoro::Task<std::optional<PaintWindowQuestions::SizeAnswer>>
PaintWindowQuestions::askForSize(QPointer<QWidget>, QString, paint::PixelSize, bool)
{
    co_return std::nullopt;
}

QCoro::Task<std::optional<PaintWindowQuestions::SaveChoice>>
PaintWindowQuestions::chooseSaveDestination(QPointer<QWidget>, SavePanel)
{
    co_return std::nullopt;
}

QCoro::Task<std::optional<paint::PixelSize>> PaintWindowQuestions::askImageProperties(QPointer<QWidget>,
                                                                                      ImagePropertiesSheet::Input)
{
    co_return std::nullopt;
}

QCoro::Task<std::optional<paint::RGBA>> PaintWindowQuestions::editColor(QPointer<QWidget>, paint::RGBA,
                                                                        QList<paint::RGBA>, AddCustomColor)
{
    co_return std::nullopt;
}

QCoro::Task<bool> PaintWindowQuestions::preparePrinter(QPointer<QWidget>, QPrinter*)
{
    co_return false;
}

QCoro::Task<> PaintWindowQuestions::setUpPage(QPointer<QWidget>, QPrinter*)
{
    co_return;
}

QCoro::Task<std::optional<QColor>> PaintWindowQuestions::sampleScreenColor(QPointer<QWidget>)
{
    co_return std::nullopt;
}

QCoro::Task<DiskChangeAnswer> PaintWindowQuestions::askAboutDiskChange(QPointer<QWidget>, QString)
{
    co_return DiskChangeAnswer::cancel;
}

std::shared_ptr<PaintWindowQuestions> PaintWindowQuestions::windowModal()
{
    return std::make_shared<WindowModalQuestions>();
}

}  // namespace qv::paintapp
