#include <QCoro/QCoroFuture>
#include <QFileDialog>
#include <QFuture>
#include <QPromise>

#include "ExplorerApp/FolderIcon.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCoreUI/SuiteFileDialog.h"

namespace qv::explorerapp {

std::optional<QString> FolderIcon::chosenImage(bool accepted, const QStringList& files)
{
    if (!accepted || files.isEmpty() || files.first().isEmpty())
        return std::nullopt;
    return files.first();
}

QString FolderIcon::imageFilter()
{
    return u"*.png *.jpg *.jpeg *.bmp *.tif *.tiff *.gif *.heic *.heif *.svg"_qs;
}

QCoro::Task<std::optional<QString>> FolderIcon::chooseImage(QPointer<QWidget> window)
{
    auto* panel = new ui::SuiteFileDialog(window ? window->window() : nullptr);
    panel->setObjectName(u"explorer.folderIcon.chooseImage"_qs);
    panel->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    panel->setFileMode(QFileDialog::ExistingFile);
    panel->setAcceptMode(QFileDialog::AcceptOpen);
    panel->setNameFilter(imageFilter());
    ui::followSuiteLocale(*panel, [](QFileDialog& p) {
        p.setAccessibleName(L::string(u"explorer.folderIcon.chooseImageTitle"_qs));
        p.setWindowTitle(L::string(u"explorer.folderIcon.chooseImageTitle"_qs));
        p.setLabelText(QFileDialog::Accept, L::string(u"explorer.folderIcon.chooseImagePrompt"_qs));
    });
    auto promise = std::make_shared<QPromise<std::optional<QString>>>();
    promise->start();
    QFuture<std::optional<QString>> chosen = promise->future();
    QObject::connect(panel, &QDialog::finished, panel, [panel, promise](int result) {
        promise->addResult(chosenImage(result == QDialog::Accepted, panel->chosenFiles()));
        promise->finish();
        panel->deleteLater();
    });
    // A panel deleted unanswered (its window went) is a cancel.
    QObject::connect(panel, &QObject::destroyed, [promise] {
        if (!promise->future().isFinished()) {
            promise->addResult(std::nullopt);
            promise->finish();
        }
    });
    panel->open();
    co_return co_await chosen;
}

}  // namespace qv::explorerapp
