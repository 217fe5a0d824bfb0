#include "Satellites/FolderChooser.h"

#include <QFileDialog>

#include "QuorvelleCoreUI/SuiteFileDialog.h"

namespace qv::satellites {

FolderChooser::~FolderChooser() = default;

void DialogFolderChooser::chooseFolder(QWidget* parent, const std::optional<QString>& startFolder,
                                       const QString& prompt, const QString& message,
                                       std::function<void(std::optional<QString>)> chosen)
{
    // Linux file dialogs have no message line: the message is the dialog's title.
    auto* dialog = new QFileDialog(parent ? parent->window() : nullptr, message);
    dialog->setObjectName(QStringLiteral("explorer.pane.startFolder.dialog"));
    dialog->setAccessibleName(message);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    ui::followSuiteLocale(*dialog);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setLabelText(QFileDialog::Accept, prompt);
    if (startFolder)
        dialog->setDirectory(*startFolder);
    dialog->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, chosen = std::move(chosen)](int result) {
        const QStringList files = dialog->selectedFiles();
        std::optional<QString> folder;
        if (result == QDialog::Accepted && !files.isEmpty() && !files.first().isEmpty())
            folder = files.first();
        if (chosen)
            chosen(folder);
    });
    dialog->open();
}

FolderChooser& DialogFolderChooser::shared()
{
    static DialogFolderChooser chooser;
    return chooser;
}

}  // namespace qv::satellites
