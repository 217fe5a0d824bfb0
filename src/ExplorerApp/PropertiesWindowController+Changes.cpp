// What the properties window changes on disk: the hidden and locked flags, the folder icon, the default
// application and the folder template, also for every subfolder.

#include <QCoro/QCoroFuture>
#include <QMimeDatabase>

#include "ExplorerApp/ExplorerDialogs.h"
#include "ExplorerApp/ExplorerIcons.h"
#include "ExplorerApp/ExternalApps.h"
#include "ExplorerApp/FolderIcon.h"
#include "ExplorerApp/OperationReportRow.h"
#include "ExplorerApp/PropertiesWindow.h"
#include "ExplorerApp/PropertiesWindowController.h"
#include "ExplorerCore/FolderTemplateStore.h"
#include "ExplorerCore/ItemFlags.h"
#include "ExplorerCore/OperationError.h"
#include "Platform/ApplicationLibrary.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCore/System/DefaultApplicationWriter.h"

namespace qv::explorerapp {

namespace {

QString propertiesErrorMessage(const SuiteError& error)
{
    return L::string(messageKey(explorer::mapped(error)));
}

using PropertiesIconChange = std::function<Expected<void, FolderIconFile::Failure>(const QString&, const QString&)>;

}  // namespace

void PropertiesWindowController::wireChanges()
{
    const QPointer self(this);
    m_model->onSetHidden = [self](bool value) {
        if (self)
            self->setFlag(true, value);
    };
    m_model->onSetLocked = [self](bool value) {
        if (self)
            self->setFlag(false, value);
    };
    m_model->onPickIcon = [self](explorer::FolderIconChoice choice) {
        if (!self)
            return;
        // Drawn here, where the symbol table lives; encoded and written on the I/O pool.
        const QImage image = FolderIcon::draw(choice, 512);
        self->changeIcon([image](const QString& folder, const QString& icons) {
            return FolderIconFile::setImage(folder, image, icons);
        });
    };
    m_model->onRestoreIcon = [self] {
        if (self)
            self->changeIcon(
                [](const QString& folder, const QString& icons) { return FolderIconFile::restore(folder, icons); });
    };
    m_model->onPickIconImage = [self] {
        if (self)
            (void)self->pickIconImage(self);
    };
    m_model->onChangeDefaultApp = [self] {
        if (self)
            (void)self->changeDefaultApp(self);
    };
    m_model->onSelectTemplate = [self](std::optional<explorer::FolderTemplate> value) {
        if (self)
            self->selectTemplate(value);
    };
    m_model->onApplyToSubfolders = [self](bool value) {
        if (self)
            self->setAppliesToSubfolders(value);
    };
}

QCoro::Task<> PropertiesWindowController::alert(QString message)
{
    const auto dialogs = m_services.dialogs;
    const QPointer<QWidget> window = m_window.data();
    if (dialogs)
        co_await dialogs->showError(window, std::move(message));
}

QString PropertiesWindowController::iconFolder() const
{
    return m_services.iconFolder.isEmpty() ? FolderIconFile::standardIconFolder() : m_services.iconFolder;
}

void PropertiesWindowController::setFlag(bool hidden, bool value)
{
    (void)writeFlag(QPointer(this), hidden, value);
}

QCoro::Task<> PropertiesWindowController::writeFlag(QPointer<PropertiesWindowController> self, bool hidden, bool value)
{
    const QString path = self->m_path;
    auto job = runIo([path, hidden, value](std::stop_token) -> Expected<explorer::ItemFlags, SuiteError> {
        const auto written =
            hidden ? explorer::ItemFlags::setHidden(value, path) : explorer::ItemFlags::setLocked(value, path);
        if (!written)
            return Unexpected(written.error());
        return explorer::ItemFlags::read(path);
    });
    auto future = job.future();
    const Expected<explorer::ItemFlags, SuiteError> result = co_await future;
    if (!self)
        co_return;
    if (result) {
        self->m_model->setHidden(result->isHidden);
        self->m_model->setLocked(result->isLocked);
        Q_EMIT self->itemChanged(path);
        Q_EMIT self->changeFinished();
        co_return;
    }
    // The check boxes go back to the item's real state before the alert explains.
    auto readJob = runIo([path](std::stop_token) { return explorer::ItemFlags::read(path); });
    auto readFuture = readJob.future();
    const auto flags = co_await readFuture;
    if (!self)
        co_return;
    if (flags) {
        self->m_model->setHidden(flags->isHidden);
        self->m_model->setLocked(flags->isLocked);
    } else {
        // Nothing can be read back: the boxes show what was there before the click.
        self->m_model->setHidden(hidden ? !value : self->m_model->isHidden());
        self->m_model->setLocked(hidden ? self->m_model->isLocked() : !value);
    }
    const QString message = propertiesErrorMessage(result.error());
    co_await self->alert(message);
    if (self)
        Q_EMIT self->changeFinished();
}

void PropertiesWindowController::changeIcon(PropertiesIconChange change)
{
    (void)runIconChange(QPointer(this), std::move(change));
}

QCoro::Task<> PropertiesWindowController::runIconChange(QPointer<PropertiesWindowController> self,
                                                        PropertiesIconChange change)
{
    const QString path = self->m_path;
    const QString icons = self->iconFolder();
    auto job = runIo([change, path, icons](std::stop_token) { return change(path, icons); });
    auto future = job.future();
    const Expected<void, FolderIconFile::Failure> result = co_await future;
    if (!self)
        co_return;
    if (result) {
        ExplorerIcons::shared().invalidate(path);
        self->m_model->setIcon(ExplorerIcons::shared().iconForFile(path).icon);
        Q_EMIT self->itemChanged(path);
        Q_EMIT self->changeFinished();
        co_return;
    }
    const QString message = result.error() == FolderIconFile::Failure::invalidImage
                                ? L::string(u"explorer.folderIcon.invalidImage"_qs)
                                : L::string(messageKey(explorer::OperationError::permissionDenied));
    co_await self->alert(message);
    if (self)
        Q_EMIT self->changeFinished();
}

QCoro::Task<> PropertiesWindowController::pickIconImage(QPointer<PropertiesWindowController> self)
{
    const QPointer<QWidget> window = self->m_window.data();
    std::optional<QString> chosen;
    if (self->m_services.chooseImage)
        chosen = co_await self->m_services.chooseImage(window);
    else
        chosen = co_await FolderIcon::chooseImage(window);
    if (!self)
        co_return;
    if (!chosen) {
        Q_EMIT self->changeFinished();
        co_return;
    }
    // Not awaited here: a temporary in the awaited call would be destroyed twice by this compiler (GCC 12).
    self->changeIcon([file = *chosen](const QString& folder, const QString& icons) {
        return FolderIconFile::setImageFile(folder, file, icons);
    });
}

QCoro::Task<> PropertiesWindowController::changeDefaultApp(QPointer<PropertiesWindowController> self)
{
    const QPointer<QWidget> window = self->m_window.data();
    std::optional<QString> chosen;
    if (self->m_services.chooseApplication) {
        chosen = co_await self->m_services.chooseApplication(window);
    } else if (self->m_services.dialogs) {
        ExternalApps apps;
        const auto dialogs = self->m_services.dialogs;
        if (const auto entry = co_await apps.chooseApplication(window, *dialogs, self->m_path))
            chosen = entry->id;
    }
    if (!self)
        co_return;
    if (!chosen) {
        Q_EMIT self->changeFinished();
        co_return;
    }
    const QString path = self->m_path;
    auto setDefault = self->m_services.setDefaultApplication;
    if (!setDefault) {
        setDefault = [](const QString& file, const QString& id) {
            return DefaultApplicationWriter::setDefault(ExternalApps::mimeTypeOf(file), id);
        };
    }
    auto job = runIo([setDefault, path, id = *chosen](std::stop_token) { return setDefault(path, id); });
    auto future = job.future();
    const Expected<void, SuiteError> result = co_await future;
    if (!self)
        co_return;
    if (!result) {
        const QString message = propertiesErrorMessage(result.error());
        co_await self->alert(message);
    }
    if (!self)
        co_return;
    // What the system answers now, whether the write went through or not.
    auto defaultApplication = self->m_services.defaultApplication;
    auto readJob = runIo([defaultApplication, path](std::stop_token) {
        if (defaultApplication)
            return defaultApplication(path).first;
        platform::ApplicationLibrary library;
        library.refresh();
        const auto entry = library.defaultFor(ExternalApps::mimeTypeOf(path));
        return entry ? entry->name : QString();
    });
    auto readFuture = readJob.future();
    const QString name = co_await readFuture;
    if (!self)
        co_return;
    self->m_model->setDefaultApp(name);
    Q_EMIT self->changeFinished();
}

void PropertiesWindowController::readTemplates()
{
    const auto& store = m_services.templates;
    if (!store)
        return;
    const auto own = store->templateAt(m_path);
    m_model->setOwnTemplate(own);
    m_model->setInheritedTemplate(own ? std::nullopt : store->resolve(m_path));
}

void PropertiesWindowController::selectTemplate(std::optional<explorer::FolderTemplate> value)
{
    const auto& store = m_services.templates;
    if (!store)
        return;
    const auto written = value ? store->set(value, m_path) : store->clear(m_path);
    if (!written)
        (void)alert(propertiesErrorMessage(written.error()));
    readTemplates();
    m_model->setSubfolderReport({});
    Q_EMIT templateChanged(m_path);
    if (m_model->appliesToSubfolders() && m_model->ownTemplate())
        applyToSubfolders(*m_model->ownTemplate());
}

void PropertiesWindowController::setAppliesToSubfolders(bool value)
{
    m_model->setAppliesToSubfolders(value);
    if (value && m_model->ownTemplate())
        applyToSubfolders(*m_model->ownTemplate());
}

void PropertiesWindowController::applyToSubfolders(explorer::FolderTemplate value)
{
    m_subfolderJob.requestStop();
    m_model->setApplyingToSubfolders(true);
    m_model->setSubfolderProgress(0);
    m_model->setSubfolderReport({});
    const int generation = ++m_model->subfolderGeneration;
    (void)subfolderWalk(QPointer(this), value, generation);
}

QCoro::Task<> PropertiesWindowController::subfolderWalk(QPointer<PropertiesWindowController> self,
                                                        explorer::FolderTemplate value, int generation)
{
    const auto store = self->m_services.templates;
    const QString path = self->m_path;
    self->m_subfolderJob = store->apply(value, path, self->m_services.fs, [self, generation](int handled) {
        QMetaObject::invokeMethod(
            qApp,
            [self, generation, handled] {
                if (self && self->m_model->isApplyingToSubfolders() && self->m_model->subfolderGeneration == generation)
                    self->m_model->setSubfolderProgress(handled);
            },
            Qt::QueuedConnection);
    });
    auto future = self->m_subfolderJob.future();
    const explorer::SubfolderApplyReport report = co_await future;
    if (!self || self->m_model->subfolderGeneration != generation)
        co_return;
    self->m_model->setApplyingToSubfolders(false);
    self->m_model->setSubfolderReport(subfolderText(report));
    Q_EMIT self->templateChanged(path);
    Q_EMIT self->changeFinished();
}

}  // namespace qv::explorerapp
