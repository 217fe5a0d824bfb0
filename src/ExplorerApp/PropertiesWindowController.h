#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>

#include "ExplorerApp/FolderIconFile.h"
#include "ExplorerApp/MetadataReader.h"
#include "ExplorerApp/PropertiesModel.h"
#include "ExplorerApp/PropertiesWindow.h"
#include "ExplorerCore/FileEntry.h"
#include "ExplorerCore/FolderSize.h"
#include "ExplorerCore/ResolvedFolderTemplate.h"
#include "QuorvelleCore/Foundation/Expected.h"
#include "QuorvelleCore/Foundation/IoPool.h"

class QTimer;
class QWidget;

namespace qv::explorer {
class FileSystemService;
class FolderTemplateStore;
}  // namespace qv::explorer

namespace qv::explorerapp {

class ExplorerDialogs;
class PropertiesView;

/// One item's properties window: builds the window and its view over a `PropertiesModel`, loads the item's facts
/// through the window's file-system service on the I/O pool (entry, POSIX attributes, flags, default application,
/// templates), tallies a folder's size, reads an item's metadata, keeps the window fitted to its content and its
/// screen, and carries out what the view asks (flags, folder icon, default application, template, also for every
/// subfolder). The browse window that opened it owns it, shows its window and learns of changes by its signals.
/// Nothing here blocks the window's thread on the disk. Main thread.
class PropertiesWindowController final : public QObject {
    Q_OBJECT

public:
    struct Services {
        std::shared_ptr<const explorer::FileSystemService> fs;
        /// The browse window's template store; none: no Customize tab.
        std::shared_ptr<explorer::FolderTemplateStore> templates;
        std::shared_ptr<ExplorerDialogs> dialogs;
        /// The name of the application that opens the file and whether its type may get another (a type that is
        /// only `application/octet-stream` may not). Blocking, run on the I/O pool; none: the application library.
        std::function<std::pair<QString, bool>(const QString& path)> defaultApplication;
        /// Sets the application (a desktop-file id) as the default of the file's type; blocking, on the I/O pool;
        /// none: `DefaultApplicationWriter` for the type the explorer gives the file.
        std::function<Expected<void, SuiteError>(const QString& path, const QString& desktopId)> setDefaultApplication;
        /// Asks for an application; none: `ExternalApps::chooseApplication` through `dialogs`.
        std::function<QCoro::Task<std::optional<QString>>(QPointer<QWidget> window)> chooseApplication;
        /// Asks for an image file; none: `FolderIcon::chooseImage`.
        std::function<QCoro::Task<std::optional<QString>>(QPointer<QWidget> window)> chooseImage;
        /// Where folder icons are kept; empty: `FolderIconFile::standardIconFolder()`.
        QString iconFolder;
        MetadataReader::Options metadata;
        /// The folder tally's clock; none: the steady clock.
        explorer::FolderSize::Clock tallyClock;
        /// The pressed mouse buttons; none: `QGuiApplication::mouseButtons`.
        std::function<Qt::MouseButtons()> mouseButtons;
        /// The available geometry of the window's screen; none: its screen's, else the primary screen's.
        std::function<std::optional<QRect>(const QWidget& window)> availableGeometry;
        /// How often the held mouse button is looked at after a screen change.
        std::chrono::milliseconds buttonPoll{100};
    };

    /// Builds the model, the view and the window (not shown), sizes and centres it and starts loading.
    PropertiesWindowController(QString path, Services services, QObject* parent = nullptr);
    ~PropertiesWindowController() override;

    const QString& path() const { return m_path; }
    PropertiesModel& model() { return *m_model; }
    PropertiesWindow* window() const { return m_window; }
    /// The content's fitting size as last measured; none before the first measure.
    std::optional<QSize> naturalContentSize() const { return m_naturalSize; }
    /// The strings-table key of the failure to read the item; none when it was read.
    const std::optional<QString>& failureKey() const { return m_failureKey; }
    /// The facts are still being read (the tally and the details may go on after).
    bool isLoading() const { return m_loading; }
    /// Loading, tallying or reading the details is still under way.
    bool isBusy() const;

    /// "<written> applied · <fellBack> fell back · <failed> failed · cancelled", the parts with a count of 0 (and
    /// the last one when not cancelled) left out, the first always there.
    static QString subfolderText(const explorer::SubfolderApplyReport& report);

public Q_SLOTS:
    /// The window moved to another screen: refit at once, or, while the mouse button is held (a drag between
    /// displays), once it is released.
    void screenChanged();
    /// Fits the window to its content and its screen: grows to show all of it when there is room, never past the
    /// screen's available height less 40 points, and keeps 20 points from its top and bottom.
    void fitToScreen();

Q_SIGNALS:
    /// The window closed; once per close.
    void closed(qv::explorerapp::PropertiesWindowController* controller);
    /// The item's flags or icon changed on disk.
    void itemChanged(const QString& path);
    /// The folder's template record changed, or a subfolder walk ended.
    void templateChanged(const QString& path);
    /// Loading ended: the facts are in, or the failure is.
    void loaded();
    /// The folder tally ended (with a result or without one).
    void measured();
    /// The details lines arrived.
    void detailsRead();
    /// A change asked for by the view ended, after its alert when it failed.
    void changeFinished();
    /// The window's frame was set by a fit.
    void fitted();

private:
    friend class PropertiesWindow;

    struct Facts;
    void windowClosing();
    void fixSize();
    QCoro::Task<> load(QPointer<PropertiesWindowController> self, std::stop_token stop);
    void apply(const explorer::FileEntry& entry);
    void applyFacts(const Facts& facts);
    /// Speaks the language of now: the labels made again, the values read and written again.
    void applyLanguage();
    void measure(const explorer::FileEntry& entry);
    QCoro::Task<> tally(QPointer<PropertiesWindowController> self, int generation, std::stop_token stop);
    void showTally(const explorer::FolderTally& tally);
    void loadDetails(const explorer::FileEntry& entry);
    QCoro::Task<> details(QPointer<PropertiesWindowController> self, explorer::ContentClass kind, std::stop_token stop);
    void waitForButtonRelease();
    std::optional<QRect> availableGeometry() const;

    // Changes (PropertiesWindowController+Changes.cpp).
    void wireChanges();
    void setFlag(bool hidden, bool value);
    QCoro::Task<> writeFlag(QPointer<PropertiesWindowController> self, bool hidden, bool value);
    void
    changeIcon(std::function<Expected<void, FolderIconFile::Failure>(const QString& folder, const QString& iconFolder)>
                   change);
    QCoro::Task<>
    runIconChange(QPointer<PropertiesWindowController> self,
                  std::function<Expected<void, FolderIconFile::Failure>(const QString&, const QString&)> change);
    QCoro::Task<> pickIconImage(QPointer<PropertiesWindowController> self);
    QCoro::Task<> changeDefaultApp(QPointer<PropertiesWindowController> self);
    void selectTemplate(std::optional<explorer::FolderTemplate> value);
    void setAppliesToSubfolders(bool value);
    void applyToSubfolders(explorer::FolderTemplate value);
    QCoro::Task<> subfolderWalk(QPointer<PropertiesWindowController> self, explorer::FolderTemplate value,
                                int generation);
    void readTemplates();
    QCoro::Task<> alert(QString message);
    QString iconFolder() const;

    QString m_path;
    Services m_services;
    PropertiesModel* m_model = nullptr;
    PropertiesView* m_view = nullptr;
    QPointer<PropertiesWindow> m_window;
    std::optional<QSize> m_naturalSize;
    bool m_waitingToFitScreen = false;
    QTimer* m_buttonPoll = nullptr;
    bool m_loading = false;
    std::optional<QString> m_failureKey;
    bool m_closeAnnounced = false;
    std::stop_source m_loadStop;
    // The language the window speaks: a change is told to the window more than once.
    QString m_language;
    std::stop_source m_sizeStop;
    std::stop_source m_detailsStop;
    IoJob<explorer::SubfolderApplyReport> m_subfolderJob;
};

}  // namespace qv::explorerapp
