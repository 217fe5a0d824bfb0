#include "Phones/ICCameraDriver.h"

#include <unordered_map>

#include "Phones/CatalogWalk.h"
#include "QuorvelleCore/Foundation/Log.h"

namespace qv::phones {

namespace {

QString driverBool(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

}  // namespace

// ---- known items

KnownCatalogItems::Known* KnownCatalogItems::find(const CameraDeviceItemPtr& item)
{
    const auto it = m_names.find(item.get());
    if (it == m_names.end())
        return nullptr;
    if (it->item.lock() != item) {
        m_names.erase(it);
        return nullptr;
    }
    return &*it;
}

void KnownCatalogItems::replace(const QList<Named>& items)
{
    m_names.clear();
    for (const Named& n : items)
        m_names.insert(n.item.get(), Known{n.item, n.name.value_or(QString())});
    m_primed = true;
}

bool KnownCatalogItems::added(const QList<Named>& items)
{
    if (!m_primed)
        return true;
    bool inserted = false;
    for (const Named& n : items) {
        if (!find(n.item)) {
            m_names.insert(n.item.get(), Known{n.item, n.name.value_or(QString())});
            inserted = true;
        }
    }
    return inserted;
}

bool KnownCatalogItems::removed(const QList<CameraDeviceItemPtr>& items)
{
    if (!m_primed)
        return true;
    bool any = false;
    for (const CameraDeviceItemPtr& item : items) {
        if (find(item)) {
            m_names.remove(item.get());
            any = true;
        }
    }
    return any;
}

bool KnownCatalogItems::renamed(const QList<Named>& items)
{
    if (!m_primed)
        return true;
    bool any = false;
    for (const Named& n : items) {
        const QString name = n.name.value_or(QString());
        Known* known = find(n.item);
        if (!known || known->name != name) {
            m_names.insert(n.item.get(), Known{n.item, name});
            any = true;
        }
    }
    return any;
}

// ---- construction

std::shared_ptr<ICCameraDriver> ICCameraDriver::make(std::shared_ptr<CameraDevice> device, SteadyNow now,
                                                     CameraPause pause)
{
    auto driver = std::make_shared<ICCameraDriver>(Private{}, device, std::move(now), std::move(pause));
    device->setDelegate(std::weak_ptr<CameraDeviceDelegate>(driver));
    return driver;
}

ICCameraDriver::ICCameraDriver(Private, std::shared_ptr<CameraDevice> device, SteadyNow now, CameraPause pause)
    : m_device(std::move(device)), m_now(std::move(now)), m_pause(std::move(pause))
{
}

void ICCameraDriver::setOnEvent(EventHandler handler)
{
    const std::lock_guard lock(m_mutex);
    m_onEvent = std::move(handler);
}

void ICCameraDriver::emitEvent(const Event& event)
{
    EventHandler handler;
    {
        const std::lock_guard lock(m_mutex);
        handler = m_onEvent;
    }
    if (handler)
        handler(event);
}

// ---- session

CameraDevice::Done ICCameraDriver::openCompletion()
{
    return [weak = weak_from_this()](const std::optional<CameraDeviceError>& error) {
        if (const auto self = weak.lock())
            self->openCompleted(error);
    };
}

void ICCameraDriver::openCompleted(const std::optional<CameraDeviceError>& error)
{
    // Success is the complete catalogue's message, not the completion; a locked phone is the restriction's
    // business and its 2 s rule.
    if (!error)
        return;
    const PhoneError result = translateCameraDeviceError(*error);
    if (result == PhoneError::locked)
        return;
    const std::lock_guard lock(m_mutex);
    m_openFailure = result;
    m_sessionRequested = false;
    m_refetching = false;
}

Expected<void, phonescore::PhoneError> ICCameraDriver::openSession(std::stop_token stop)
{
    bool request = false;
    {
        const std::lock_guard lock(m_mutex);
        if (!m_removed && !m_ready && !m_sessionRequested) {
            m_sessionRequested = true;
            m_openFailure.reset();
            request = true;
        }
    }
    if (request)
        m_device->requestOpenSession(openCompletion());

    const SteadyClock::time_point deadline = m_now() + readyTimeout;
    bool pauseCut = false;
    for (;;) {
        bool ready = false;
        bool removed = false;
        std::optional<PhoneError> failure;
        std::optional<SteadyClock::time_point> restrictedSince;
        {
            const std::lock_guard lock(m_mutex);
            ready = m_ready;
            removed = m_removed;
            failure = m_openFailure;
            restrictedSince = m_restrictedSince;
        }
        const SteadyClock::time_point now = m_now();
        if (removed)
            return Unexpected(PhoneError::disconnected);
        if (ready)
            return {};
        if (failure)
            return Unexpected(*failure);
        if (restrictedSince && now - *restrictedSince >= lockedGrace)
            return Unexpected(PhoneError::locked);
        if (now >= deadline)
            return Unexpected(PhoneError::busy);
        // A stop request cuts the pause it meets short; the wait itself ends only by one of the exits above, and
        // later pauses run their full length, so that a stopped wait does not spin.
        m_pause(pollInterval, pauseCut ? std::stop_token() : stop);
        pauseCut = pauseCut || stop.stop_requested();
    }
}

void ICCameraDriver::closeSession(std::stop_token)
{
    bool stillArriving = false;
    bool sendClose = false;
    {
        const std::lock_guard lock(m_mutex);
        if (m_ready && m_lastItemChange && m_now() - *m_lastItemChange < settlingWindow) {
            m_stale = true;
            m_lastCatalogCount.reset();
            stillArriving = true;
        }
        sendClose = m_sessionRequested && !m_removed;
        m_sessionRequested = false;
        m_ready = false;
        m_refetching = false;
        m_refetchClosePending = false;
        m_items.clear();
    }
    if (sendClose)
        m_device->requestCloseSession([](const std::optional<CameraDeviceError>&) {});
    if (stillArriving) {
        qCInfo(lcPhones).noquote() << QStringLiteral(
            "sessão fechada com o catálogo ainda chegando; a próxima abertura o busca inteiro");
        emitEvent(CatalogChanged{});
    }
}

bool ICCameraDriver::isCatalogReady() const
{
    const std::lock_guard lock(m_mutex);
    return m_ready && !m_removed;
}

qint64 ICCameraDriver::catalogGeneration() const
{
    const std::lock_guard lock(m_mutex);
    return m_generation;
}

bool ICCameraDriver::isCatalogStale() const
{
    const std::lock_guard lock(m_mutex);
    return m_stale && !m_removed;
}

void ICCameraDriver::refreshCatalog()
{
    refetch(false);
}

void ICCameraDriver::refetch(bool onlyIfEmpty)
{
    enum class Outcome { none, reopen, mark } outcome = Outcome::none;
    {
        const std::lock_guard lock(m_mutex);
        if (m_removed || m_refetching)
            return;
        if (onlyIfEmpty && m_lastCatalogCount != qsizetype(0))
            return;
        m_lastCatalogCount.reset();
        if (m_sessionRequested) {
            m_ready = false;
            m_refetching = true;
            m_refetchClosePending = true;
            outcome = Outcome::reopen;
        } else {
            m_stale = true;
            outcome = Outcome::mark;
        }
    }
    const QString word = onlyIfEmpty ? QStringLiteral("vazio desatualizado") : QStringLiteral("a atualizar");
    if (outcome == Outcome::reopen) {
        qCInfo(lcPhones).noquote() << QStringLiteral("catálogo %1; reabrindo a sessão").arg(word);
        m_device->requestCloseSession([weak = weak_from_this()](const std::optional<CameraDeviceError>&) {
            const auto self = weak.lock();
            if (!self)
                return;
            {
                const std::lock_guard lock(self->m_mutex);
                if (self->m_removed || !self->m_refetching) {
                    self->m_refetching = false;
                    return;
                }
                self->m_sessionRequested = true;
                self->m_ready = false;
            }
            self->m_device->requestOpenSession(self->openCompletion());
        });
    } else {
        qCInfo(lcPhones).noquote() << QStringLiteral("catálogo %1; a próxima abertura busca outro").arg(word);
        emitEvent(CatalogChanged{});
    }
}

// ---- snapshot

QList<CameraItemSnapshot> ICCameraDriver::snapshot(std::stop_token)
{
    QList<CameraItemSnapshot> records;
    QHash<qint64, CameraDeviceItemPtr> items;
    QList<KnownCatalogItems::Named> names;
    qsizetype rootCount = 0;
    qsizetype mediaCount = 0;
    m_device->readItemTree([&](const QList<CameraDeviceItemPtr>& contents, const QList<CameraDeviceItemPtr>& media) {
        rootCount = contents.size();
        mediaCount = media.size();
        // The walk takes plain pointers; the shared ones are kept by address for the identifier map.
        std::unordered_map<const CameraDeviceItem*, CameraDeviceItemPtr> owners;
        const auto raw = [&owners](const QList<CameraDeviceItemPtr>& list) {
            QList<CameraDeviceItem*> out;
            out.reserve(list.size());
            for (const CameraDeviceItemPtr& item : list) {
                owners.emplace(item.get(), item);
                out.append(item.get());
            }
            return out;
        };
        const QList<CameraDeviceItem*> roots = raw(contents);
        const QList<CameraDeviceItem*> files = raw(media);
        const auto visits = CatalogWalk::walk<CameraDeviceItem>(
            roots, files, [](CameraDeviceItem* item) { return item->name(); },
            [&raw](CameraDeviceItem* item) -> std::optional<QList<CameraDeviceItem*>> {
                if (!item->isFolder())
                    return std::nullopt;
                return raw(item->contents.value_or(QList<CameraDeviceItemPtr>()));
            },
            [&owners](CameraDeviceItem* item) -> CameraDeviceItem* {
                const CameraDeviceItemPtr parent = item->parent.lock();
                if (parent)
                    owners.emplace(parent.get(), parent);
                return parent.get();
            });
        records.reserve(visits.size());
        QHash<const CameraDeviceItem*, qsizetype> named;
        qint64 id = 0;
        for (const CatalogVisit<CameraDeviceItem>& visit : visits) {
            CameraDeviceItem* item = visit.item;
            items.insert(id, owners.at(item));
            const bool folder = item->isFolder();
            // A negative size from the device is no size at all.
            const std::optional<qint64> size =
                folder || !item->isFile() || !item->size || *item->size < 0 ? std::nullopt : item->size;
            records.append(CameraItemSnapshot{id, visit.components, folder, size, item->modified, item->created,
                                              folder ? 0u : item->ptpHandle});
            ++id;
            // The item and its ancestors by identity; a chain ends at the first one met before, renamed afresh.
            CameraDeviceItemPtr link = owners.at(item);
            for (int step = 0; link && step < maxAncestors; ++step) {
                const auto it = named.constFind(link.get());
                if (it != named.cend()) {
                    names[*it].name = link->name();
                    break;
                }
                named.insert(link.get(), names.size());
                names.append({link, link->name()});
                link = link->parent.lock();
            }
        }
    });
    bool ready = false;
    {
        const std::lock_guard lock(m_mutex);
        m_items = std::move(items);
        m_known.replace(names);
        ready = m_ready;
    }
    qCInfo(lcPhones).noquote() << QStringLiteral("retrato: %1 item(ns) (%2 em contents, %3 arquivo(s) em mediaFiles), "
                                                 "pronto=%4")
                                      .arg(records.size())
                                      .arg(rootCount)
                                      .arg(mediaCount)
                                      .arg(driverBool(ready));
    return records;
}

// ---- delegate messages

void ICCameraDriver::deviceDidBecomeReadyWithCompleteContentCatalog(qsizetype mediaFileCount)
{
    const qsizetype count = std::max<qsizetype>(0, mediaFileCount);
    {
        const std::lock_guard lock(m_mutex);
        m_ready = true;
        m_restrictedSince.reset();
        m_lastCatalogCount = count;
        ++m_generation;
        m_stale = false;
        m_refetching = false;
    }
    qCInfo(lcPhones).noquote() << QStringLiteral("catálogo completo: %1 arquivo(s)").arg(count);
    emitEvent(CatalogReady{count});
}

void ICCameraDriver::cameraDeviceDidEnableAccessRestriction()
{
    {
        const std::lock_guard lock(m_mutex);
        if (!m_restrictedSince)
            m_restrictedSince = m_now();
    }
    emitEvent(AccessRestriction{true});
}

void ICCameraDriver::cameraDeviceDidRemoveAccessRestriction()
{
    {
        const std::lock_guard lock(m_mutex);
        m_restrictedSince.reset();
    }
    emitEvent(AccessRestriction{false});
}

void ICCameraDriver::deviceCouldNotOpen(phonescore::PhoneAccessProblem problem)
{
    emitEvent(Unreadable{problem});
}

void ICCameraDriver::didRemoveDevice()
{
    {
        const std::lock_guard lock(m_mutex);
        m_removed = true;
        m_ready = false;
        m_items.clear();
        m_lastCatalogCount.reset();
        m_refetching = false;
        m_refetchClosePending = false;
    }
    emitEvent(Removed{});
}

void ICCameraDriver::deviceDidCloseSession(const std::optional<CameraDeviceError>&)
{
    bool forRefresh = false;
    {
        const std::lock_guard lock(m_mutex);
        forRefresh = m_refetchClosePending;
        if (m_refetchClosePending) {
            m_refetchClosePending = false;
        } else {
            m_ready = false;
            m_sessionRequested = false;
        }
    }
    qCInfo(lcPhones).noquote()
        << QStringLiteral("sessão fechada pelo ImageCaptureCore (busca do catálogo: %1)").arg(driverBool(forRefresh));
}

void ICCameraDriver::cameraDeviceDidAddItems(const QList<CameraDeviceItemPtr>& items)
{
    itemsChanged(items, Change::added);
}

void ICCameraDriver::cameraDeviceDidRemoveItems(const QList<CameraDeviceItemPtr>& items)
{
    itemsChanged(items, Change::removed);
}

void ICCameraDriver::cameraDeviceDidRenameItems(const QList<CameraDeviceItemPtr>& items)
{
    itemsChanged(items, Change::renamed);
}

void ICCameraDriver::cameraDeviceDidChangeCapability()
{
    refetch(true);
}

void ICCameraDriver::itemsChanged(const QList<CameraDeviceItemPtr>& items, Change change)
{
    QList<KnownCatalogItems::Named> pairs;
    pairs.reserve(items.size());
    for (const CameraDeviceItemPtr& item : items)
        if (item)
            pairs.append({item, item->name()});
    bool changed = false;
    {
        const std::lock_guard lock(m_mutex);
        switch (change) {
        case Change::added:
            changed = m_known.added(pairs);
            break;
        case Change::removed: {
            QList<CameraDeviceItemPtr> identities;
            for (const auto& p : std::as_const(pairs))
                identities.append(p.item);
            changed = m_known.removed(identities);
            break;
        }
        case Change::renamed:
            changed = m_known.renamed(pairs);
            break;
        }
        if (changed) {
            m_lastItemChange = m_now();
            ++m_generation;
        }
    }
    qCDebug(lcPhones).noquote()
        << QStringLiteral("catálogo: %1 item(ns), mudou=%2").arg(items.size()).arg(driverBool(changed));
    if (changed)
        emitEvent(CatalogChanged{});
}

}  // namespace qv::phones
