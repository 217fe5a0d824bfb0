#include "Satellites/FolderChooser.h"

#include <QFileDialog>

#include "QuorvelleCoreUI/SuiteFileDialog.h"

namespace qv::satellites {

FolderChooser::~FolderChooser() = default;

void DialogFolderChooser::chooseFolder(QWidget* parent, const std::optional<QString>& startFolder, const Words& prompt,
                                       const Words& message, std::function<void(std::optional<QString>)> chosen)
{
    auto* dialog = new ui::SuiteFileDialog(parent ? parent->window() : nullptr);
    dialog->setObjectName(QStringLiteral("explorer.pane.startFolder.dialog"));
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    ui::followSuiteLocale(*dialog, [prompt, message](QFileDialog& d) {
        // Linux file dialogs have no message line: the message is the dialog's title.
        d.setWindowTitle(message());
        d.setAccessibleName(message());
        d.setLabelText(QFileDialog::Accept, prompt());
    });
    dialog->setOption(QFileDialog::ShowDirsOnly);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    if (startFolder)
        dialog->setFolder(*startFolder);
    dialog->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, chosen = std::move(chosen)](int result) {
        const QStringList files = dialog->chosenFiles();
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
