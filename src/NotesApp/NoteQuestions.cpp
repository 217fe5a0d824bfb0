#include "NotesApp/NoteQuestions.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QCoro/QCoroFuture>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPromise>
#include <QPushButton>
#include <QTimer>

#include "NotesCore/TextFileTypes.h"
#include "QuorvelleCore/Foundation/EnumTable.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCoreUI/SheetQuestion.h"
#include "QuorvelleCoreUI/SuiteFileDialog.h"
#include "QuorvelleCoreUI/TabbedWindow.h"
#include "QuorvelleCoreUI/WindowTabGroup.h"

namespace qv::notesapp {

namespace {

using notes::TabClosePolicy::Answer;

using L::text;

/// The question of a tab is asked over its window only while the window is on screen.
bool canAsk(const TabbedWindow* window)
{
    return window && window->isOnScreen();
}

/// Resolves once `dialog` finishes, with whether it was accepted. The dialog is window-modal over its parent.
QFuture<bool> finishedOf(QDialog* dialog)
{
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    QObject::connect(dialog, &QDialog::finished, dialog, [promise](int result) {
        promise->addResult(result == QDialog::Accepted);
        promise->finish();
    });
    dialog->setWindowModality(Qt::WindowModal);
    dialog->open();
    return promise->future();
}

/// Puts `field` in `box` between its texts and its buttons, where a field belongs, rather than under the buttons.
void placeAboveButtons(QMessageBox* box, QWidget* field)
{
    auto* grid = qobject_cast<QGridLayout*>(box->layout());
    if (!grid)
        return;
    const int columns = grid->columnCount();
    auto* buttons = box->findChild<QDialogButtonBox*>();
    const int index = buttons ? grid->indexOf(buttons) : -1;
    if (index < 0) {
        grid->addWidget(field, grid->rowCount(), 0, 1, columns);
        return;
    }
    int row = 0;
    int column = 0;
    int rows = 0;
    int spanned = 0;
    grid->getItemPosition(index, &row, &column, &rows, &spanned);
    grid->removeWidget(buttons);
    grid->addWidget(field, row, 0, 1, columns);
    grid->addWidget(buttons, row + 1, column, rows, spanned);
}

class WindowModalQuestions final : public NoteQuestions {
public:
    QCoro::Task<Answer> askToSaveBeforeClosing(QPointer<TabbedWindow> window, QString name,
                                               ShortcutPolicy policy) override
    {
        if (!window)
            co_return Answer::cancel;
        auto* box = new QMessageBox(QMessageBox::NoIcon, QString(), text("notes.alert.closeTab.title").arg(name));
        box->setObjectName(QStringLiteral("notesCloseTabQuestion"));
        box->setInformativeText(text("notes.alert.closeTab.body"));
        QList<QAbstractButton*> buttons{
            box->addButton(text("notes.alert.closeTab.save"), QMessageBox::AcceptRole),
            box->addButton(text("notes.alert.cancel"), QMessageBox::RejectRole),
            box->addButton(text("notes.alert.closeTab.dontSave"), QMessageBox::DestructiveRole),
        };
        box->setDefaultButton(qobject_cast<QPushButton*>(buttons[0]));
        box->setEscapeButton(buttons[1]);
        // Don't Save answers the key the suite's policy gives Command-D.
        Qt::KeyboardModifiers modifiers;
        if (policy.primary.contains(ModifierCombo::control))
            modifiers |= Qt::ControlModifier;
        if (policy.primary.contains(ModifierCombo::command))
            modifiers |= Qt::MetaModifier;
        buttons[2]->setShortcut(QKeySequence(QKeyCombination(modifiers, Qt::Key_D)));
        window->orderFront();
        const int chosen = co_await SheetQuestion::ask(box, buttons, window);
        co_return chosen == 0 ? Answer::save : chosen == 2 ? Answer::dontSave : Answer::cancel;
    }

    QCoro::Task<DiskChangeAnswer> askAboutDiskChange(QPointer<TabbedWindow> window, QString name) override
    {
        if (!canAsk(window))
            co_return DiskChangeAnswer::cancel;
        auto* box = new QMessageBox(QMessageBox::Warning, QString(), text("notes.alert.diskChanged.title").arg(name));
        box->setObjectName(QStringLiteral("notesDiskChangedQuestion"));
        box->setInformativeText(text("notes.alert.diskChanged.body"));
        QList<QAbstractButton*> buttons{
            box->addButton(text("notes.alert.diskChanged.reload"), QMessageBox::AcceptRole),
            box->addButton(text("notes.alert.diskChanged.keepMine"), QMessageBox::DestructiveRole),
            box->addButton(text("notes.alert.cancel"), QMessageBox::RejectRole),
        };
        box->setDefaultButton(qobject_cast<QPushButton*>(buttons[0]));
        box->setEscapeButton(buttons[2]);
        const int chosen = co_await SheetQuestion::ask(box, buttons, window);
        co_return chosen == 0 ? DiskChangeAnswer::reload
        : chosen == 1         ? DiskChangeAnswer::keepMine
                              : DiskChangeAnswer::cancel;
    }

    QCoro::Task<bool> confirmBinaryOverwrite(QPointer<TabbedWindow> window, QString name) override
    {
        if (!canAsk(window))
            co_return false;
        auto* box =
            new QMessageBox(QMessageBox::Critical, QString(), text("notes.alert.binaryOverwrite.title").arg(name));
        box->setObjectName(QStringLiteral("notesBinaryOverwriteQuestion"));
        box->setInformativeText(text("notes.alert.binaryOverwrite.body"));
        QList<QAbstractButton*> buttons{
            box->addButton(text("notes.alert.cancel"), QMessageBox::RejectRole),
            box->addButton(text("notes.alert.binaryOverwrite.confirm"), QMessageBox::DestructiveRole),
        };
        box->setDefaultButton(qobject_cast<QPushButton*>(buttons[0]));
        box->setEscapeButton(buttons[0]);
        co_return co_await SheetQuestion::ask(box, buttons, window) == 1;
    }

    QCoro::Task<bool> confirmDiscardingDraft(QPointer<TabbedWindow> window) override
    {
        auto* box = new QMessageBox(QMessageBox::Warning, QString(), text("notes.alert.discard.title"));
        box->setObjectName(QStringLiteral("notesDiscardQuestion"));
        box->setInformativeText(text("notes.alert.discard.body"));
        QList<QAbstractButton*> buttons{
            box->addButton(text("notes.alert.discard.confirm"), QMessageBox::DestructiveRole),
            box->addButton(text("notes.alert.cancel"), QMessageBox::RejectRole),
        };
        // Return keeps the text: the destructive answer is never the default.
        box->setDefaultButton(qobject_cast<QPushButton*>(buttons[1]));
        box->setEscapeButton(buttons[1]);
        co_return co_await SheetQuestion::ask(box, buttons, window) == 0;
    }

    QCoro::Task<std::optional<QString>> askLineNumber(QPointer<TabbedWindow> window, QString currentLine,
                                                      qsizetype lineCount) override
    {
        auto* box = new QMessageBox(QMessageBox::NoIcon, QString(), text("notes.goToLine.title"));
        box->setObjectName(QStringLiteral("notesGoToLineQuestion"));
        box->setInformativeText(text("notes.goToLine.body").arg(L::locale().toString(lineCount)));
        auto* field = new QLineEdit(currentLine, box);
        field->setObjectName(QStringLiteral("notesGoToLineField"));
        field->setAccessibleName(text("notes.goToLine.title"));
        field->setAlignment(Qt::AlignCenter);
        field->setFixedSize(200, 24);
        field->selectAll();
        placeAboveButtons(box, field);
        QList<QAbstractButton*> buttons{
            box->addButton(text("notes.goToLine.confirm"), QMessageBox::AcceptRole),
            box->addButton(text("notes.alert.cancel"), QMessageBox::RejectRole),
        };
        box->setDefaultButton(qobject_cast<QPushButton*>(buttons[0]));
        box->setEscapeButton(buttons[1]);
        QPointer<QLineEdit> guarded(field);
        QTimer::singleShot(0, field, [guarded] {
            if (guarded)
                guarded->setFocus();
        });
        const int chosen = co_await SheetQuestion::ask(box, buttons, window);
        if (chosen != 0)
            co_return std::nullopt;
        co_return guarded ? guarded->text() : QString();
    }

    QCoro::Task<std::optional<SaveChoice>> chooseSaveLocation(QPointer<TabbedWindow> window,
                                                              SaveRequest request) override
    {
        if (!window)
            co_return std::nullopt;
        auto* dialog = new ui::SuiteFileDialog(window->window());
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setObjectName(QStringLiteral("notesSavePanel"));
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setFileMode(QFileDialog::AnyFile);
        dialog->setOption(QFileDialog::DontUseNativeDialog);
        // The encoding box comes later: on a language change it is found by its name.
        ui::followSuiteLocale(*dialog, [](QFileDialog& d) {
            d.setAccessibleName(text("notes.menu.saveAs"));
            if (auto* label = d.findChild<QLabel*>(QStringLiteral("notesSaveEncodingLabel")))
                label->setText(text("notes.saveEncoding.label"));
            if (auto* encodings = d.findChild<QComboBox*>(QStringLiteral("notesSaveEncoding"))) {
                encodings->setAccessibleName(text("notes.saveEncoding.label"));
                for (int i = 0; i < encodings->count(); ++i)
                    if (const auto option =
                            enumFromString<notes::SaveEncodingOption>(encodings->itemData(i).toString()))
                        encodings->setItemText(i, L::string(notes::localizationKey(*option)));
            }
        });
        QStringList filters;
        for (const QMimeType& type : notes::TextFileTypes::savePanelTypes(request.hasFile))
            filters << type.name();
        if (!filters.isEmpty()) {
            // Other types stay allowed.
            filters << QStringLiteral("application/octet-stream");
            dialog->setMimeTypeFilters(filters);
        }
        dialog->setFolder(request.hasFile ? request.folder : QDir::homePath());
        dialog->selectFile(request.suggestedName);

        auto* label = new QLabel(text("notes.saveEncoding.label"), dialog);
        label->setObjectName(QStringLiteral("notesSaveEncodingLabel"));
        auto* encodings = new QComboBox(dialog);
        encodings->setObjectName(QStringLiteral("notesSaveEncoding"));
        encodings->setAccessibleName(text("notes.saveEncoding.label"));
        label->setBuddy(encodings);
        encodings->setMinimumWidth(200);
        for (notes::SaveEncodingOption option : allCases<notes::SaveEncodingOption>())
            encodings->addItem(L::string(notes::localizationKey(option)), rawString(option));
        encodings->setCurrentIndex(encodings->findData(rawString(request.preselected)));
        if (auto* grid = qobject_cast<QGridLayout*>(dialog->layout())) {
            const int row = grid->rowCount();
            grid->addWidget(label, row, 0);
            grid->addWidget(encodings, row, 1);
        }
        // The dialog deletes itself on close, after `finished` has been delivered; read it before.
        std::optional<SaveChoice> choice;
        QObject::connect(dialog, &QFileDialog::finished, dialog, [&choice, dialog, encodings](int result) {
            const QStringList chosen = dialog->chosenFiles();
            if (result == QDialog::Accepted && !chosen.isEmpty())
                choice = SaveChoice{chosen.first(),
                                    enumFromString<notes::SaveEncodingOption>(encodings->currentData().toString())};
        });
        co_await finishedOf(dialog);
        co_return choice;
    }

    QCoro::Task<bool> preparePrinter(QPointer<TabbedWindow> window, QPrinter* printer) override
    {
        QWidget* parent = window ? static_cast<QWidget*>(window->tabGroup()) : nullptr;
        auto* dialog = new QPrintDialog(printer, parent);
        dialog->setObjectName(QStringLiteral("notesPrintPanel"));
        dialog->setAccessibleName(text("notes.menu.print"));
        dialog->setOptions(dialog->options() | QAbstractPrintDialog::PrintShowPageSize);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        if (!parent)
            co_return dialog->exec() == QDialog::Accepted;
        co_return co_await finishedOf(dialog);
    }

    QCoro::Task<> alert(QPointer<TabbedWindow> window, QString message, QString titleKey) override
    {
        QWidget* parent = window ? static_cast<QWidget*>(window->tabGroup()) : nullptr;
        auto* box = new QMessageBox(QMessageBox::Warning, L::string(titleKey), L::string(titleKey),
                                    QMessageBox::NoButton, parent);
        box->setObjectName(QStringLiteral("notesAlert"));
        box->setInformativeText(message);
        box->addButton(text("notes.alert.ok"), QMessageBox::AcceptRole);
        box->setAttribute(Qt::WA_DeleteOnClose);
        if (!parent) {
            box->exec();
            co_return;
        }
        co_await finishedOf(box);
    }

    bool confirmOpeningLargeFile(qint64 mebibytes) override
    {
        QMessageBox box(QMessageBox::Warning, text("notes.alert.largeFile.title"), text("notes.alert.largeFile.title"));
        box.setObjectName(QStringLiteral("notesLargeFileQuestion"));
        box.setInformativeText(text("notes.alert.largeFile.body").arg(L::locale().toString(mebibytes)));
        QPushButton* confirm = box.addButton(text("notes.alert.largeFile.confirm"), QMessageBox::AcceptRole);
        box.addButton(text("notes.alert.cancel"), QMessageBox::RejectRole);
        box.exec();
        return box.clickedButton() == confirm;
    }
};

}  // namespace

std::shared_ptr<NoteQuestions> NoteQuestions::windowModal()
{
    return std::make_shared<WindowModalQuestions>();
}

}  // namespace qv::notesapp
