#include "Phones/DomainRegistrar.h"

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <stdio.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>

#include "ExplorerCore/DiskFileSystem.h"
#include "Phones/ExtensionSocket.h"
#include "Phones/PhonesFiles.h"
#include "Phones/StagingFiles.h"
#include "PhonesCore/PhoneCapabilities.h"
#include "Platform/ChildProcess.h"
#include "Platform/ErrnoText.h"
#include "Platform/MountTable.h"
#include "Platform/Pidfd.h"
#include "Platform/PrivateFolder.h"
#include "Platform/ProcessExitWatcher.h"
#include "QuorvelleCore/Foundation/FileNameCodec.h"
#include "QuorvelleCore/Foundation/Log.h"

namespace qv::phones {

namespace {

// A preserved folder's name leaves room for " NNN" within a file name's 255 bytes.
constexpr qsizetype kMaxPreservedNameBytes = 240;

QString code(const SuiteError& error)
{
    return error.domain + u' ' + QString::number(error.code);
}

QByteArray native(const QString& path)
{
    return FileNameCodec::encode(path);
}

bool isPhoneMount(const platform::MountEntry& row, const QString& path)
{
    return row.fullType() == QLatin1String(explorer::DiskFileSystem::phoneMountType)
           && QDir::cleanPath(row.mountPoint) == QDir::cleanPath(path);
}

QSet<int> mountIdsAt(const QString& path)
{
    QSet<int> ids;
    if (const auto table = platform::MountTable::read()) {
        for (const auto& row : *table) {
            if (isPhoneMount(row, path))
                ids.insert(row.mountId);
        }
    }
    return ids;
}

/// Waits, bounded, on the mount table's change notices for a phone mount at `path` that is none of `before`; an
/// end of the started program ends the wait early. Runs a local event loop of the calling thread.
bool waitForMount(const QString& path, const QSet<int>& before, qint64 pid, std::chrono::milliseconds bound)
{
    bool found = false;
    const auto look = [&](const QList<platform::MountEntry>& rows) {
        for (const auto& row : rows)
            found = found || (isPhoneMount(row, path) && !before.contains(row.mountId));
    };
    QEventLoop loop;
    // The watcher first, then the first reading: a mount between the two is seen either way.
    platform::MountTableWatcher watcher;
    QObject::connect(&watcher, &platform::MountTableWatcher::changed, &loop,
                     [&](const QList<platform::MountEntry>& rows) {
                         look(rows);
                         if (found)
                             loop.quit();
                     });
    const auto program = platform::ProcessExitWatcher::watch(qint32(pid));
    if (program)
        QObject::connect(program.get(), &platform::ProcessExitWatcher::exited, &loop, &QEventLoop::quit);
    if (const auto table = platform::MountTable::read())
        look(*table);
    if (found)
        return true;
    QTimer::singleShot(bound, &loop, &QEventLoop::quit);
    loop.exec();
    if (!found) {
        if (const auto table = platform::MountTable::read())
            look(*table);
    }
    return found;
}

void lazyUnmount(const QString& path)
{
    if (::umount2(native(path).constData(), MNT_DETACH) == 0)
        return;
    // A user's own FUSE mount goes through the setuid helper.
    platform::ChildProcess::ByteOptions options;
    options.arguments = {QByteArrayLiteral("-u"), QByteArrayLiteral("-z"), native(path)};
    const auto ran = platform::ChildProcess::runAttachedBytes(QByteArrayLiteral("fusermount3"), options);
    if (!ran || ran->exitCode != 0)
        qCCritical(lcPhones).noquote()
            << QStringLiteral("montagem do aparelho não desmontada: %1").arg(FileNameCodec::displayed(path));
}

bool holdsAnything(const QString& folder)
{
    const QDir dir(folder);
    return dir.exists()
           && !dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System).isEmpty();
}

/// The display name as one folder name: "/" and control characters become "-", cut at whole characters.
QString preservedName(const QString& displayName, const QString& serial)
{
    QString name;
    for (const QChar c : displayName)
        name.append(c == u'/' || c.category() == QChar::Other_Control ? QChar(u'-') : c);
    name = name.trimmed();
    if (name.isEmpty() || name == u"." || name == u"..")
        name = DomainLocations::stem(serial);
    while (native(name).size() > kMaxPreservedNameBytes) {
        name.chop(1);
        if (!name.isEmpty() && name.back().isHighSurrogate())
            name.chop(1);
    }
    return name;
}

}  // namespace

DomainRegistrar::DomainRegistrar(Options options, QObject* parent) : QObject(parent), m_options(std::move(options))
{
    if (!m_options.schedule)
        m_options.schedule = continuousSchedule(this);
}

DomainRegistrar::~DomainRegistrar() = default;

DomainRegistrar::Loaded DomainRegistrar::load()
{
    const QString path = m_options.locations.registryPath();
    auto read = DomainRegistry::read(path);
    if (read)
        return {std::move(*read), false};
    qCCritical(lcPhones).noquote() << QStringLiteral("não foi possível listar os domínios: %1")
                                          .arg(code(SuiteError{DomainErrors::cocoaDomain, DomainErrors::corruptFile,
                                                               read.error()}));
    const auto aside = DomainRegistry::setAside(path);
    return {{}, !aside.has_value()};
}

Expected<void, SuiteError> DomainRegistrar::save(const QList<DomainEntry>& entries)
{
    auto written =
        DomainRegistry::write(m_options.locations.domainsFolder(), m_options.locations.registryPath(), entries);
    if (!written)
        return Unexpected(SuiteError{DomainErrors::cocoaDomain, DomainErrors::writeFailed, written.error()});
    return {};
}

QList<DomainEntry> DomainRegistrar::entries() const
{
    return DomainRegistry::read(m_options.locations.registryPath()).value_or(QList<DomainEntry>());
}

QStringList DomainRegistrar::existingDomainIDs()
{
    const std::lock_guard operation(m_operation);
    QStringList serials;
    for (const DomainEntry& entry : load().entries)
        serials.append(entry.serial);
    return serials;
}

std::optional<bool> DomainRegistrar::isUserEnabled(const QString& serial)
{
    const std::lock_guard operation(m_operation);
    for (const DomainEntry& entry : load().entries) {
        if (entry.serial == serial)
            return true;
    }
    return std::nullopt;
}

std::optional<qint64> DomainRegistrar::servingPid(const QString& serial) const
{
    const std::lock_guard lock(m_lock);
    const auto held = m_processes.find(serial);
    if (held == m_processes.end())
        return std::nullopt;
    return held->second->pid();
}

std::shared_ptr<platform::Pidfd> DomainRegistrar::liveProcess(const DomainEntry& entry) const
{
    {
        const std::lock_guard lock(m_lock);
        const auto held = m_processes.find(entry.serial);
        if (held != m_processes.end() && !held->second->hasExited() && !mountIdsAt(entry.mountPath).isEmpty())
            return held->second;
    }
    auto connection = ExtensionSocket::connect(entry.socketPath);
    if (!connection)
        return nullptr;
    // Opened while the peer still holds its end: the descriptor names that very process.
    auto process = platform::Pidfd::open(qint32(connection->peer().pid));
    connection->invalidate();
    if (!process || process->hasExited() || mountIdsAt(entry.mountPath).isEmpty())
        return nullptr;
    return std::make_shared<platform::Pidfd>(std::move(*process));
}

Expected<std::shared_ptr<platform::Pidfd>, SuiteError> DomainRegistrar::startProgram(const DomainEntry& entry)
{
    const DomainLocations& at = m_options.locations;
    const auto fail = [&](SuiteError error) {
        qCCritical(lcPhones).noquote() << QStringLiteral("URL visível do domínio indisponível: %1").arg(code(error));
        return Unexpected(std::move(error));
    };
    const auto capabilities = phonescore::PhoneCapabilities::of(entry.kind);
    platform::ChildProcess::ByteOptions options;
    options.arguments = {"--domain",       entry.serial.toUtf8(),
                         "--display-name", entry.displayName.toUtf8(),
                         "--mount",        native(entry.mountPath),
                         "--socket",       native(entry.socketPath),
                         "--state",        native(at.stateFolder(entry.serial)),
                         "--cache",        native(at.cacheFolder(entry.serial))};
    if (!capabilities.contains(phonescore::PhoneCapabilities::upload)
        && !capabilities.contains(phonescore::PhoneCapabilities::createFolder))
        options.arguments.append("--read-only");
    options.nullInput = true;
    options.nullOutput = true;
    // No process serves the domain: a mount still there is a dead one, detached here so that the wait below sees
    // only the new program's (mount identifiers are reused).
    if (!mountIdsAt(entry.mountPath).isEmpty())
        lazyUnmount(entry.mountPath);
    const QSet<int> before = mountIdsAt(entry.mountPath);
    const auto started = platform::ChildProcess::startDetachedBytes(native(at.program), options);
    if (!started) {
        return fail(
            SuiteError{DomainErrors::fileProviderDomain, DomainErrors::providerNotFound,
                       QStringLiteral("%1 não iniciou: %2")
                           .arg(FileNameCodec::displayed(at.program), platform::errnoText(started.error().code))});
    }
    const qint64 pid = *started;
    QMetaObject::invokeMethod(
        this, [this, serial = entry.serial, pid] { Q_EMIT this->started(serial, pid); }, Qt::QueuedConnection);
    if (!waitForMount(entry.mountPath, before, pid, m_options.mountWait)) {
        return fail(SuiteError{DomainErrors::fileProviderDomain, DomainErrors::serverUnreachable,
                               QStringLiteral("a montagem do aparelho não apareceu em %1")
                                   .arg(FileNameCodec::displayed(entry.mountPath))});
    }
    auto process = liveProcess(entry);
    if (!process) {
        return fail(SuiteError{
            DomainErrors::fileProviderDomain, DomainErrors::serverUnreachable,
            QStringLiteral("o processo do domínio não atende em %1").arg(FileNameCodec::displayed(entry.socketPath))});
    }
    return process;
}

Expected<QString, SuiteError> DomainRegistrar::registerDomain(const phonescore::DeviceIdentity& identity)
{
    const std::lock_guard operation(m_operation);
    const DomainLocations& at = m_options.locations;
    const auto refuse = [](SuiteError error) {
        qCCritical(lcPhones).noquote() << QStringLiteral("domínio não registrado: %1").arg(code(error));
        return Unexpected(std::move(error));
    };
    const auto phones = at.phonesFolder();
    if (!phones) {
        return refuse(SuiteError{DomainErrors::cocoaDomain, DomainErrors::noSuchFile,
                                 QStringLiteral("XDG_RUNTIME_DIR ausente ou relativo: sem pasta para os aparelhos")});
    }
    // The runtime folder is the session's; the two below it must be this user's alone.
    for (const QString& folder : {QFileInfo(*phones).path(), *phones}) {
        if (const auto problem = platform::PrivateFolder::ensure(native(folder))) {
            return refuse(
                SuiteError{DomainErrors::cocoaDomain, DomainErrors::writeRefused,
                           QStringLiteral("pasta dos aparelhos recusada: %1 (%2)")
                               .arg(FileNameCodec::displayed(folder), PhonesFiles::privateFolderProblem(*problem))});
        }
    }
    // The identity store keeps its tables in the phones data folder too and takes it only when it is this user's
    // alone: made so when missing, whichever of the two comes first. What it is otherwise the checks below tell.
    (void)platform::PrivateFolder::ensureWithParents(native(QFileInfo(at.domainsFolder()).path()));
    // The registry's folder first, made private itself, then each domain's folder in it.
    for (const QString& folder :
         {at.domainsFolder(), at.stateFolder(identity.serial), at.cacheFolder(identity.serial)}) {
        if (const auto problem = platform::PrivateFolder::ensureWithParents(native(folder))) {
            return refuse(
                SuiteError{DomainErrors::cocoaDomain, DomainErrors::writeRefused,
                           QStringLiteral("pasta do domínio recusada: %1 (%2)")
                               .arg(FileNameCodec::displayed(folder), PhonesFiles::privateFolderProblem(*problem))});
        }
    }
    Loaded loaded = load();
    if (loaded.damaged)
        return refuse(SuiteError{DomainErrors::cocoaDomain, DomainErrors::corruptFile,
                                 QStringLiteral("registro ilegível não pôde ser guardado")});
    DomainEntry entry{identity.serial,
                      identity.name,
                      identity.kind,
                      *at.mountPath(identity.serial),
                      *at.socketPath(identity.serial),
                      0};
    qsizetype index = -1;
    for (qsizetype i = 0; i < loaded.entries.size(); ++i) {
        if (loaded.entries[i].serial == identity.serial)
            index = i;
    }
    if (index >= 0)
        entry.pid = loaded.entries[index].pid;
    if (index < 0 || loaded.entries[index] != entry) {
        if (index < 0)
            loaded.entries.append(entry);
        else
            loaded.entries[index] = entry;
        if (auto saved = save(loaded.entries); !saved)
            return refuse(saved.error());
        index = index < 0 ? loaded.entries.size() - 1 : index;
    }
    // A dead mount answers ENOTCONN here, and the program detaches it.
    if (::mkdir(native(entry.mountPath).constData(), 0700) != 0 && errno != EEXIST && errno != ENOTCONN)
        qCWarning(lcPhones).noquote()
            << QStringLiteral("ponto de montagem não criado: %1").arg(platform::errnoText(errno));
    auto process = liveProcess(entry);
    if (!process) {
        auto served = startProgram(entry);
        if (!served)
            return Unexpected(served.error());
        process = *served;
    }
    if (entry.pid != process->pid()) {
        loaded.entries[index].pid = process->pid();
        if (auto saved = save(loaded.entries); !saved)
            qCWarning(lcPhones).noquote() << QStringLiteral("pid do domínio não gravado: %1").arg(code(saved.error()));
    }
    hold(identity.serial, std::move(process));
    return entry.mountPath;
}

std::optional<PreservedUploads> DomainRegistrar::remove(const QString& serial)
{
    const std::lock_guard operation(m_operation);
    const DomainLocations& at = m_options.locations;
    Loaded loaded = load();
    const auto found = std::find_if(loaded.entries.cbegin(), loaded.entries.cend(),
                                    [&](const DomainEntry& e) { return e.serial == serial; });
    if (found == loaded.entries.cend()) {
        qCCritical(lcPhones).noquote() << QStringLiteral("domínio não removido: %1")
                                              .arg(code(SuiteError{DomainErrors::fileProviderDomain,
                                                                   DomainErrors::noSuchItem, QString()}));
        return std::nullopt;
    }
    const DomainEntry entry = *found;
    {
        const std::lock_guard lock(m_lock);
        m_removing.insert(serial);
    }
    if (const auto process = liveProcess(entry)) {
        process->sendSignal(SIGTERM);
        process->waitForExit(m_options.exitWait);
    }
    if (!mountIdsAt(entry.mountPath).isEmpty())
        lazyUnmount(entry.mountPath);
    {
        const std::lock_guard lock(m_lock);
        m_processes.erase(serial);
    }
    QMetaObject::invokeMethod(
        this,
        [this, serial] {
            if (const auto watcher = m_watchers.find(serial); watcher != m_watchers.end()) {
                watcher->second.release()->deleteLater();
                m_watchers.erase(watcher);
            }
        },
        Qt::QueuedConnection);

    std::optional<PreservedUploads> preserved;
    bool keepState = false;
    const QString pending = at.pendingFolder(serial);
    if (holdsAnything(pending)) {
        keepState = true;
        const QString name = preservedName(entry.displayName, serial);
        if (const auto problem = platform::PrivateFolder::ensureWithParents(native(at.preservedFolder()))) {
            qCCritical(lcPhones).noquote() << QStringLiteral("pasta dos arquivos preservados recusada: %1")
                                                  .arg(PhonesFiles::privateFolderProblem(*problem));
        } else {
            for (int n = 1; n < 10000; ++n) {
                const QString target =
                    at.preservedFolder() + u'/' + name + (n == 1 ? QString() : QStringLiteral(" %1").arg(n));
                if (::renameat2(AT_FDCWD, native(pending).constData(), AT_FDCWD, native(target).constData(),
                                RENAME_NOREPLACE)
                    == 0) {
                    preserved = PreservedUploads{target, entry.displayName, {}};
                    keepState = false;
                    break;
                }
                if (errno != EEXIST && errno != ENOTEMPTY) {
                    qCCritical(lcPhones).noquote()
                        << QStringLiteral("arquivos pendentes não movidos: %1").arg(platform::errnoText(errno));
                    break;
                }
            }
        }
        // What could not be moved stays where it is, and that is where the user finds it.
        if (!preserved)
            preserved = PreservedUploads{pending, entry.displayName, {}};
    }
    loaded.entries.removeIf([&](const DomainEntry& e) { return e.serial == serial; });
    if (auto saved = save(loaded.entries); !saved)
        qCCritical(lcPhones).noquote() << QStringLiteral("domínio não removido: %1").arg(code(saved.error()));
    StagingFiles::removeTree(native(at.cacheFolder(serial)));
    if (!keepState)
        StagingFiles::removeTree(native(at.stateFolder(serial)));
    ::rmdir(native(entry.mountPath).constData());
    struct stat st {};
    if (::lstat(native(entry.socketPath).constData(), &st) == 0 && S_ISSOCK(st.st_mode))
        ::unlink(native(entry.socketPath).constData());
    {
        const std::lock_guard lock(m_lock);
        m_removing.remove(serial);
    }
    if (preserved)
        qCInfo(lcPhones).noquote() << QStringLiteral("domínio removido; o sistema devolveu um local preservado");
    return preserved;
}

void DomainRegistrar::hold(const QString& serial, std::shared_ptr<platform::Pidfd> process)
{
    auto watched = process->duplicate();
    {
        const std::lock_guard lock(m_lock);
        m_processes[serial] = std::move(process);
    }
    if (!watched)
        return;
    auto descriptor = std::make_shared<platform::Pidfd>(std::move(*watched));
    QMetaObject::invokeMethod(
        this,
        [this, serial, descriptor] {
            if (const auto watched = m_watchers.find(serial);
                watched != m_watchers.end() && watched->second->pid() == descriptor->pid())
                return;
            auto watcher = platform::ProcessExitWatcher::watch(std::move(*descriptor));
            if (!watcher)
                return;
            const qint64 pid = watcher->pid();
            connect(watcher.get(), &platform::ProcessExitWatcher::exited, this,
                    [this, serial](qint32 ended) { onExited(serial, ended); });
            if (const auto old = m_watchers.find(serial); old != m_watchers.end())
                old->second.release()->deleteLater();
            m_watchers[serial] = std::move(watcher);
            Q_EMIT serving(serial, pid);
        },
        Qt::QueuedConnection);
}

void DomainRegistrar::onExited(const QString& serial, qint64 pid)
{
    if (const auto watcher = m_watchers.find(serial); watcher != m_watchers.end() && watcher->second->pid() == pid) {
        watcher->second.release()->deleteLater();
        m_watchers.erase(watcher);
    }
    // Only the process that served the domain comes back; one that a removal ended, or that another replaced, not.
    bool served = false;
    {
        const std::lock_guard lock(m_lock);
        if (const auto held = m_processes.find(serial); held != m_processes.end() && held->second->pid() == pid) {
            m_processes.erase(held);
            served = !m_removing.contains(serial);
        }
    }
    Q_EMIT exited(serial, pid);
    if (!served)
        return;
    qCInfo(lcPhones).noquote() << QStringLiteral("processo do domínio terminou (pid %1); iniciando outro").arg(pid);
    restart(serial);
}

void DomainRegistrar::ensureRunning(const QString& serial)
{
    {
        const std::lock_guard lock(m_lock);
        const auto held = m_processes.find(serial);
        if (held != m_processes.end() && !held->second->hasExited())
            return;
    }
    restart(serial);
}

void DomainRegistrar::restart(const QString& serial)
{
    if (m_spaced.contains(serial)) {
        m_restartWanted.insert(serial);
        return;
    }
    m_spaced.insert(serial);
    m_options.schedule(m_options.restartSpacing, [self = QPointer(this), serial] {
        if (!self)
            return;
        self->m_spaced.remove(serial);
        if (self->m_restartWanted.remove(serial))
            self->restart(serial);
    });
    runRestart(serial);
}

void DomainRegistrar::runRestart(const QString& serial)
{
    (void)m_work.run([this, serial] {
        const std::lock_guard operation(m_operation);
        {
            const std::lock_guard lock(m_lock);
            if (m_removing.contains(serial))
                return;
        }
        Loaded loaded = load();
        const auto found = std::find_if(loaded.entries.begin(), loaded.entries.end(),
                                        [&](const DomainEntry& e) { return e.serial == serial; });
        if (found == loaded.entries.end())
            return;
        auto process = liveProcess(*found);
        if (!process) {
            auto served = startProgram(*found);
            if (!served)
                return;
            process = *served;
        }
        if (found->pid != process->pid()) {
            found->pid = process->pid();
            if (auto saved = save(loaded.entries); !saved)
                qCWarning(lcPhones).noquote()
                    << QStringLiteral("pid do domínio não gravado: %1").arg(code(saved.error()));
        }
        hold(serial, std::move(process));
    });
}

}  // namespace qv::phones

#include "moc_DomainRegistrar.cpp"
