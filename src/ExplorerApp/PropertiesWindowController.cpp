#include "ExplorerApp/PropertiesWindowController.h"

#include <QCoro/QCoroFuture>
#include <QDateTime>
#include <QGuiApplication>
#include <QLocale>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include "ExplorerApp/ExplorerIcons.h"
#include "ExplorerApp/ExternalApps.h"
#include "ExplorerApp/OperationReportRow.h"
#include "ExplorerApp/PropertiesView.h"
#include "ExplorerApp/PropertiesWindow.h"
#include "ExplorerCore/ByteCountText.h"
#include "ExplorerCore/ContentClass.h"
#include "ExplorerCore/DisplayName.h"
#include "ExplorerCore/FileSystemService.h"
#include "ExplorerCore/FolderTemplateStore.h"
#include "ExplorerCore/ItemFlags.h"
#include "ExplorerCore/OperationError.h"
#include "Platform/ApplicationLibrary.h"
#include "QuorvelleCore/Foundation/FileNameCodec.h"
#include "QuorvelleCore/Foundation/L.h"

namespace qv::explorerapp {

using explorer::FileEntry;
using explorer::FolderTally;

namespace {

// Room the window keeps from the screen's available edges.
constexpr int kPropertiesScreenMargin = 40;
constexpr int kPropertiesEdgeGap = 20;

QString propertiesDateText(const std::optional<WallClock::time_point>& time, const QLocale& locale)
{
    if (!time)
        return {};
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(time->time_since_epoch()).count();
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(ms).toLocalTime();
    return locale.toString(local.date(), QLocale::LongFormat) + u' '
           + locale.toString(local.time(), QLocale::ShortFormat);
}

// The window's title names the item on one line, as the listing shows it: a title bar or a tab cannot draw a line
// feed, and a byte that is not UTF-8 would reach the window manager as "?".
QString propertiesTitle(const QString& name)
{
    return L::string(u"explorer.properties.title"_qs)
        .arg(explorer::DisplayName::onOneLine(FileNameCodec::displayed(name)));
}

// The content's width, within the screen: a value too long for it wraps or scrolls instead.
int propertiesWidth(const QSize& natural, const std::optional<QRect>& screen)
{
    return screen ? std::max(0, std::min(natural.width(), screen->width() - kPropertiesScreenMargin)) : natural.width();
}

// The name and the changeability of the file's default application, from the application library.
std::pair<QString, bool> propertiesLibraryDefault(const QString& path)
{
    const QString type = ExternalApps::mimeTypeOf(path);
    platform::ApplicationLibrary library;
    library.refresh();
    const auto entry = library.defaultFor(type);
    return {entry ? entry->name : QString(), type != u"application/octet-stream"};
}

}  // namespace

// What loading reads after the entry, in one trip to the I/O pool.
struct PropertiesWindowController::Facts {
    std::optional<explorer::FileAttributes> attributes;
    QString defaultApp;
    bool typeChangeable = false;
    std::optional<explorer::FolderTemplate> ownTemplate;
    std::optional<explorer::ResolvedFolderTemplate> inheritedTemplate;
    std::optional<explorer::ItemFlags> flags;
    bool isDirectory = false;
    bool isPackage = false;
};

PropertiesWindowController::PropertiesWindowController(QString path, Services services, QObject* parent)
    : QObject(parent), m_path(std::move(path)), m_services(std::move(services))
{
    m_model = new PropertiesModel(m_path, this);
    m_window = new PropertiesWindow();
    m_view = new PropertiesView(*m_model, m_window);
    auto* layout = new QVBoxLayout(m_window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    m_window->setWindowTitle(propertiesTitle(m_model->name()));
    m_window->setAccessibleName(m_window->windowTitle());
    m_window->onClosing = [this] { windowClosing(); };
    m_language = L::locale().bcp47Name();
    m_window->onLanguageChange = [this] { applyLanguage(); };
    connect(m_window, &PropertiesWindow::screenChanged, this, &PropertiesWindowController::screenChanged);
    fixSize();
    if (const auto screen = availableGeometry()) {
        QRect frame = m_window->geometry();
        frame.moveCenter(screen->center());
        m_window->move(frame.topLeft());
    }
    wireChanges();
    m_model->onCancelSubfolders = [self = QPointer(this)] {
        if (self)
            self->m_subfolderJob.requestStop();
    };

    // The icon lookup reads only the item's own folder entry; everything else is awaited.
    ExplorerIcons::shared().invalidate(m_path);
    m_model->setIcon(ExplorerIcons::shared().iconForFile(m_path).icon);
    m_loading = true;
    (void)load(QPointer(this), m_loadStop.get_token());
}

PropertiesWindowController::~PropertiesWindowController()
{
    m_loadStop.request_stop();
    m_sizeStop.request_stop();
    m_subfolderJob.requestStop();
    m_detailsStop.request_stop();
    delete m_window;
}

void PropertiesWindowController::applyLanguage()
{
    const QString language = L::locale().bcp47Name();
    if (language == m_language)
        return;
    m_language = language;
    // The view writes its captions as it is made: a new one, over the same model.
    PropertiesView* old = m_view;
    m_view = new PropertiesView(*m_model, m_window);
    if (QLayout* layout = m_window->layout())
        delete layout->replaceWidget(old, m_view);
    old->hide();
    old->deleteLater();
    m_window->setWindowTitle(propertiesTitle(m_model->name()));
    m_window->setAccessibleName(m_window->windowTitle());
    if (m_failureKey)
        m_model->setFailure(L::string(*m_failureKey));
    // The values were written in the language they were read in: read again.
    m_loadStop.request_stop();
    m_loadStop = std::stop_source();
    m_loading = true;
    (void)load(QPointer(this), m_loadStop.get_token());
}

bool PropertiesWindowController::isBusy() const
{
    return m_loading || m_model->isMeasuring() || (m_model->showsDetailsTab() && !m_model->detailsLoaded());
}

QCoro::Task<> PropertiesWindowController::load(QPointer<PropertiesWindowController> self, std::stop_token stop)
{
    const auto fs = self->m_services.fs;
    const QString path = self->m_path;
    auto entryJob = runIo([fs, path, stop](std::stop_token) { return fs->entry(path, stop); });
    auto entryFuture = entryJob.future();
    const Expected<FileEntry, explorer::ReadFailure> entry = co_await entryFuture;
    if (!self || stop.stop_requested())
        co_return;
    if (!entry) {
        if (!std::holds_alternative<explorer::Cancelled>(entry.error())) {
            self->m_failureKey = messageKey(explorer::mapped(entry.error()));
            self->m_model->setFailure(L::string(*self->m_failureKey));
        }
        self->m_loading = false;
        self->fixSize();
        Q_EMIT self->loaded();
        co_return;
    }
    self->apply(*entry);

    const auto templates = (entry->isDirectory && !entry->isPackage) ? self->m_services.templates : nullptr;
    auto defaultApplication =
        self->m_services.defaultApplication ? self->m_services.defaultApplication : propertiesLibraryDefault;
    auto factsJob = runIo([fs, path, stop, templates, defaultApplication, e = *entry](std::stop_token) {
        Facts facts;
        facts.isDirectory = e.isDirectory;
        facts.isPackage = e.isPackage;
        if (auto attributes = fs->attributes(path, stop))
            facts.attributes = *attributes;
        if (!e.isDirectory || e.isPackage)
            std::tie(facts.defaultApp, facts.typeChangeable) = defaultApplication(path);
        if (templates) {
            facts.ownTemplate = templates->templateAt(path);
            if (!facts.ownTemplate)
                facts.inheritedTemplate = templates->resolve(path);
        }
        if (auto flags = explorer::ItemFlags::read(path))
            facts.flags = *flags;
        return facts;
    });
    auto factsFuture = factsJob.future();
    const Facts facts = co_await factsFuture;
    if (!self || stop.stop_requested())
        co_return;
    self->applyFacts(facts);
    self->measure(*entry);
    if (!entry->isDirectory || entry->isPackage)
        self->loadDetails(*entry);
    self->m_loading = false;
    self->fixSize();
    Q_EMIT self->loaded();
}

void PropertiesWindowController::apply(const FileEntry& entry)
{
    const QLocale locale = L::locale();
    m_model->setName(entry.name);
    m_model->setKind(KindDescription::text(entry, locale));
    m_model->setTags(entry.tags);
    m_model->setCreated(propertiesDateText(entry.created, locale));
    m_model->setModified(propertiesDateText(entry.modified, locale));
    // A plain folder's size comes from the tally alone.
    if (entry.size && (!entry.isDirectory || entry.isPackage))
        m_model->setSizeText(explorer::ByteCountText::text(*entry.size, locale));
}

void PropertiesWindowController::applyFacts(const Facts& facts)
{
    if (facts.attributes) {
        if (facts.attributes->posixPermissions)
            m_model->setPermissions(PropertiesModel::permissionText(*facts.attributes->posixPermissions));
        m_model->setOwner(facts.attributes->ownerName.value_or(QString()));
        m_model->setGroup(facts.attributes->groupName.value_or(QString()));
    } else {
        m_model->setOwner({});
        m_model->setGroup({});
    }
    m_model->setDefaultApp(facts.defaultApp);
    const bool plainFolder = facts.isDirectory && !facts.isPackage;
    m_model->setCanChangeDefaultApp(!plainFolder && facts.typeChangeable);
    const bool customizable = plainFolder && m_services.templates != nullptr;
    m_model->setCanChangeIcon(plainFolder);
    m_model->setCanCustomize(customizable);
    if (customizable) {
        m_model->setOwnTemplate(facts.ownTemplate);
        m_model->setInheritedTemplate(facts.ownTemplate ? std::nullopt : facts.inheritedTemplate);
    }
    if (facts.flags) {
        m_model->setHidden(facts.flags->isHidden);
        m_model->setLocked(facts.flags->isLocked);
        m_model->setAccessed(propertiesDateText(facts.flags->accessed, L::locale()));
        m_model->setFlagsLoaded(true);
    }
}

void PropertiesWindowController::measure(const FileEntry& entry)
{
    if (!entry.isDirectory)
        return;
    m_model->setMeasuring(true);
    const int generation = ++m_model->sizeGeneration;
    m_sizeStop.request_stop();
    m_sizeStop = std::stop_source();
    (void)tally(QPointer(this), generation, m_sizeStop.get_token());
}

QCoro::Task<> PropertiesWindowController::tally(QPointer<PropertiesWindowController> self, int generation,
                                                std::stop_token stop)
{
    const auto fs = self->m_services.fs;
    const QString path = self->m_path;
    const explorer::FolderSize::Clock clock =
        self->m_services.tallyClock ? self->m_services.tallyClock : [] { return std::chrono::steady_clock::now(); };
    auto job = runIo([fs, path, clock, self, generation, stop](std::stop_token) {
        const auto progress = [self, generation](const FolderTally& running) {
            QMetaObject::invokeMethod(
                qApp,
                [self, generation, running] {
                    if (self && self->m_model->isMeasuring() && self->m_model->sizeGeneration == generation)
                        self->showTally(running);
                },
                Qt::QueuedConnection);
        };
        return explorer::FolderSize::tally(path, *fs, explorer::FolderSize::defaultProgressInterval, clock, progress,
                                           stop);
    });
    auto future = job.future();
    const std::optional<FolderTally> result = co_await future;
    if (!self || stop.stop_requested() || self->m_model->sizeGeneration != generation)
        co_return;
    self->m_model->setMeasuring(false);
    if (result) {
        self->showTally(*result);
    } else {
        self->m_model->setSizeText(L::string(u"explorer.properties.sizeUnavailable"_qs));
        self->m_model->setContainsText({});
    }
    Q_EMIT self->measured();
}

void PropertiesWindowController::showTally(const FolderTally& running)
{
    const QLocale locale = L::locale();
    m_model->setSizeText(explorer::ByteCountText::text(running.bytes, locale));
    m_model->setContainsText(L::string(u"explorer.properties.containsValue"_qs)
                                 .arg(L::count(u"explorer.properties.containsFiles"_qs, running.files, locale),
                                      L::count(u"explorer.properties.containsFolders"_qs, running.folders, locale)));
}

void PropertiesWindowController::loadDetails(const FileEntry& entry)
{
    const explorer::ContentClass kind = explorer::contentClassOf(entry.contentType);
    if (kind == explorer::ContentClass::other)
        return;
    m_model->setShowsDetailsTab(true);
    m_detailsStop.request_stop();
    m_detailsStop = std::stop_source();
    (void)details(QPointer(this), kind, m_detailsStop.get_token());
}

QCoro::Task<> PropertiesWindowController::details(QPointer<PropertiesWindowController> self,
                                                  explorer::ContentClass kind, std::stop_token stop)
{
    const QString path = self->m_path;
    const MetadataReader::Options options = self->m_services.metadata;
    auto job =
        runIo([path, kind, options, stop](std::stop_token) { return MetadataReader::read(path, kind, options, stop); });
    auto future = job.future();
    const MetadataReader::Answer metadata = co_await future;
    if (!self || stop.stop_requested())
        co_return;
    if (metadata) {
        self->m_model->setDetails(explorer::FileMetadata::lines(*metadata, kind, L::locale(),
                                                                [](const QString& key) { return L::string(key); }));
    } else {
        // No probe to ask is a fault of the installation, never "no details".
        self->m_model->setDetailsFailure(L::string(u"explorer.properties.detailsFailure"_qs));
    }
    self->m_model->setDetailsLoaded(true);
    Q_EMIT self->detailsRead();
}

void PropertiesWindowController::windowClosing()
{
    m_loadStop.request_stop();
    m_sizeStop.request_stop();
    m_subfolderJob.requestStop();
    m_detailsStop.request_stop();
    m_loading = false;
    // A tally still finishing is dropped by its generation.
    ++m_model->sizeGeneration;
    m_model->setMeasuring(false);
    if (m_closeAnnounced)
        return;
    m_closeAnnounced = true;
    QTimer::singleShot(0, this, [this] {
        m_closeAnnounced = false;
        Q_EMIT closed(this);
    });
}

std::optional<QRect> PropertiesWindowController::availableGeometry() const
{
    if (!m_window)
        return std::nullopt;
    if (m_services.availableGeometry)
        return m_services.availableGeometry(*m_window);
    QScreen* screen = m_window->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return std::nullopt;
    return screen->availableGeometry();
}

void PropertiesWindowController::fixSize()
{
    if (!m_window)
        return;
    // Measured on a view of its own, so the window's view keeps its state.
    PropertiesView measuring(*m_model);
    measuring.ensurePolished();
    const QSize natural = measuring.sizeHint();
    m_naturalSize = natural;
    int height = natural.height();
    const int titleBar = m_window->frameGeometry().height() - m_window->height();
    const auto screen = availableGeometry();
    if (screen)
        height = std::max(0, std::min(height, screen->height() - kPropertiesScreenMargin - titleBar));
    const int width = propertiesWidth(natural, screen);
    m_window->setMinimumSize(width, height);
    QRect frame(m_window->geometry().topLeft(), QSize(width, height));
    if (screen) {
        // Kept on the screen: moved up and left as far as it must, never past the top left.
        if (frame.right() > screen->right())
            frame.moveRight(screen->right());
        if (frame.bottom() > screen->bottom())
            frame.moveBottom(screen->bottom());
        if (frame.left() < screen->left())
            frame.moveLeft(screen->left());
        if (frame.top() < screen->top() + titleBar)
            frame.moveTop(screen->top() + titleBar);
    }
    m_window->setGeometry(frame);
}

void PropertiesWindowController::screenChanged()
{
    const Qt::MouseButtons buttons =
        m_services.mouseButtons ? m_services.mouseButtons() : QGuiApplication::mouseButtons();
    if (!(buttons & Qt::LeftButton)) {
        fitToScreen();
        return;
    }
    waitForButtonRelease();
}

void PropertiesWindowController::waitForButtonRelease()
{
    if (m_waitingToFitScreen)
        return;
    m_waitingToFitScreen = true;
    if (!m_buttonPoll) {
        m_buttonPoll = new QTimer(this);
        m_buttonPoll->setInterval(m_services.buttonPoll);
        connect(m_buttonPoll, &QTimer::timeout, this, [this] {
            if (!m_window || !m_window->isVisible()) {
                // A window no longer shown is not refitted; the next screen change starts afresh.
                m_buttonPoll->stop();
                m_waitingToFitScreen = false;
                return;
            }
            const Qt::MouseButtons buttons =
                m_services.mouseButtons ? m_services.mouseButtons() : QGuiApplication::mouseButtons();
            if (buttons & Qt::LeftButton)
                return;
            m_buttonPoll->stop();
            m_waitingToFitScreen = false;
            fitToScreen();
        });
    }
    m_buttonPoll->start();
}

void PropertiesWindowController::fitToScreen()
{
    const auto screen = availableGeometry();
    if (!m_window || !m_naturalSize || !screen)
        return;
    // The frame's extra height, and how far the content lies below the frame's top.
    const int frameExtra = m_window->frameGeometry().height() - m_window->height();
    const int topMargin = m_window->geometry().top() - m_window->frameGeometry().top();
    const int width = propertiesWidth(*m_naturalSize, screen);
    const int contentHeight =
        std::max(0, std::min(m_naturalSize->height(), screen->height() - kPropertiesScreenMargin - frameExtra));
    // Read before the minimum changes: a larger minimum resizes the window at once.
    const QRect current = m_window->frameGeometry();
    const int contentLeft = m_window->geometry().left();
    m_window->setMinimumSize(width, contentHeight);
    const int needed = contentHeight + frameExtra;
    const int limit = std::max(screen->height() - kPropertiesScreenMargin, 0);
    const int height = current.height() > limit ? limit : std::max(current.height(), std::min(limit, needed));
    int top = current.top();
    if (top < screen->top() + kPropertiesEdgeGap)
        top = screen->top() + kPropertiesEdgeGap;
    // The bottom margin wins when both apply.
    if (top + height > screen->bottom() + 1 - kPropertiesEdgeGap)
        top = screen->bottom() + 1 - kPropertiesEdgeGap - height;
    if (QRect(current.left(), top, current.width(), height) == current)
        return;
    m_window->setGeometry(QRect(contentLeft, top + topMargin,
                                current.width() - (m_window->frameGeometry().width() - m_window->width()),
                                std::max(0, height - frameExtra)));
    Q_EMIT fitted();
}

QString PropertiesWindowController::subfolderText(const explorer::SubfolderApplyReport& report)
{
    const QLocale locale = L::locale();
    QStringList parts{L::count(u"explorer.properties.subfoldersApplied"_qs, report.written, locale)};
    if (report.fellBack > 0)
        parts.append(L::string(u"explorer.properties.subfoldersFellBack"_qs).arg(locale.toString(report.fellBack)));
    if (report.failed > 0)
        parts.append(L::string(u"explorer.properties.subfoldersFailed"_qs).arg(locale.toString(report.failed)));
    if (report.cancelled)
        parts.append(L::string(u"explorer.properties.subfoldersCancelled"_qs));
    return parts.join(u" · ");
}

}  // namespace qv::explorerapp

#include "moc_PropertiesWindowController.cpp"
