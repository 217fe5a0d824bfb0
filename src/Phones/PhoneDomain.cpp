#include "Phones/PhoneDomain.h"

#include <QUuid>

#include "QuorvelleCore/Foundation/CharacterBoundaries.h"
#include "QuorvelleCore/Foundation/Log.h"

namespace qv::phones {

using phonescore::ItemIdentityTable;
using phonescore::PhoneError;
using phonescore::PhoneObject;
using phonescore::PhonePath;
using phonescore::ThumbnailAnswer;
using phonesxpc::PhoneItemDTO;

PhoneDomain::PhoneDomain(std::shared_ptr<phonescore::PhoneSession> session, Capabilities capabilities,
                         ItemIdentityTable table, Persist persist, ThumbnailRendering rendering,
                         phonescore::ThumbnailQueue::Runner thumbnailRunner)
    : m_session(std::move(session)), m_capabilities(std::move(capabilities)), m_persist(std::move(persist)),
      m_rendering(std::move(rendering)), m_table(table), m_saved(std::move(table))
{
    auto fetch = [session = m_session, render = m_rendering.render](
                     const phonescore::ThumbnailKey& key,
                     std::stop_token stop) -> Expected<std::optional<QByteArray>, PhoneError> {
        auto data = session->thumbnail(key.path, int(key.maxPixelSize), stop);
        if (!data)
            return Unexpected(data.error());
        if (!*data || !render)
            return std::optional<QByteArray>();
        return render(**data, key.maxPixelSize);
    };
    m_thumbnails = std::make_unique<phonescore::ThumbnailQueue>(
        kMaxPendingThumbnails, phonescore::ThumbnailCache(kThumbnailCacheEntries, kThumbnailCacheBytes),
        std::move(fetch), std::move(thumbnailRunner));
}

PhoneDomain::~PhoneDomain() = default;

ItemIdentityTable PhoneDomain::table() const
{
    const std::lock_guard lock(m_mutex);
    return m_table;
}

PhoneDomain::Result<PhonePath> PhoneDomain::pathOf(const QString& id) const
{
    const std::lock_guard lock(m_mutex);
    if (auto path = m_table.path(id))
        return *path;
    return Unexpected(PhoneError::notFound);
}

void PhoneDomain::persistIfChanged()
{
    ItemIdentityTable copy;
    quint64 version = 0;
    {
        const std::lock_guard lock(m_mutex);
        if (m_table == m_saved)
            return;
        m_saved = m_table;
        copy = m_table;
        version = ++m_savedVersion;
    }
    // Two operations may persist at once: the later table must be the one left on disk.
    const std::lock_guard lock(m_persistMutex);
    if (version <= m_persistedVersion)
        return;
    m_persistedVersion = version;
    if (m_persist)
        m_persist(copy);
}

PhoneItemDTO PhoneDomain::rootRecord() const
{
    const QString& root = ItemIdentityTable::rootIdentifier;
    return PhoneItemDTO(root, root, QString(), true, std::nullopt, std::nullopt, std::nullopt,
                        m_capabilities().signedRawValue());
}

PhoneDomain::Result<PhoneItemDTO> PhoneDomain::dto(const PhoneObject& object, std::optional<qint64> capabilities,
                                                   bool persisting)
{
    std::optional<QString> id;
    std::optional<QString> parentID;
    {
        const std::lock_guard lock(m_mutex);
        id = m_table.identifier(object.path);
        parentID = m_table.identifier(object.path.parent().value_or(PhonePath::root()));
    }
    if (!id || !parentID)
        return Unexpected(PhoneError::unknown);  // the counter is spent
    if (persisting)
        persistIfChanged();
    return PhoneItemDTO(*id, *parentID, object.path.name().value_or(QString()), object.isFolder, object.size,
                        object.modified, object.created,
                        capabilities ? *capabilities : m_capabilities().signedRawValue());
}

PhoneDomain::Result<PhoneItemDTO> PhoneDomain::item(const QString& id, std::stop_token stop)
{
    auto path = pathOf(id);
    if (!path)
        return Unexpected(path.error());
    const auto parent = path->parent();
    if (!parent)
        return rootRecord();
    auto objects = m_session->list(*parent, stop);
    if (!objects)
        return Unexpected(objects.error());
    for (const PhoneObject& object : *objects) {
        if (object.path == *path)
            return dto(object, std::nullopt, true);
    }
    return Unexpected(PhoneError::notFound);
}

namespace {

template <class Dto>
Expected<std::vector<PhoneItemDTO>, PhoneError> records(const QList<PhoneObject>& objects, Dto&& dto)
{
    std::vector<PhoneItemDTO> result;
    result.reserve(size_t(objects.size()));
    for (const PhoneObject& object : objects) {
        auto record = dto(object);
        if (!record)
            return Unexpected(record.error());
        result.push_back(std::move(*record));
    }
    return result;
}

}  // namespace

PhoneDomain::Result<std::vector<PhoneItemDTO>> PhoneDomain::list(const QString& folderID, std::stop_token stop)
{
    auto folder = pathOf(folderID);
    if (!folder)
        return Unexpected(folder.error());
    auto objects = m_session->list(*folder, stop);
    if (!objects)
        return Unexpected(objects.error());
    const qint64 capabilities = m_capabilities().signedRawValue();
    auto result = records(*objects, [&](const PhoneObject& object) { return dto(object, capabilities, false); });
    persistIfChanged();
    return result;
}

PhoneDomain::Result<std::vector<PhoneItemDTO>> PhoneDomain::listAll(std::stop_token stop)
{
    auto objects = m_session->listAll(stop);
    if (!objects)
        return Unexpected(objects.error());
    const qint64 capabilities = m_capabilities().signedRawValue();
    auto result = records(*objects, [&](const PhoneObject& object) { return dto(object, capabilities, false); });
    persistIfChanged();
    return result;
}

PhoneDomain::Result<void> PhoneDomain::download(const QString& id, const QString& destination, std::stop_token stop)
{
    auto path = pathOf(id);
    if (!path)
        return Unexpected(path.error());
    return m_session->download(*path, destination, stop);
}

PhoneDomain::Result<PhoneDomain::Placed> PhoneDomain::upload(const QString& source, const QString& folderID,
                                                             const QString& name, std::stop_token stop)
{
    auto folder = pathOf(folderID);
    if (!folder)
        return Unexpected(folder.error());
    auto object = m_session->upload(source, *folder, name, stop);
    if (!object)
        return Unexpected(object.error());
    auto record = dto(*object, std::nullopt, true);
    if (!record)
        return Unexpected(record.error());
    return Placed{std::move(*record), object->path};
}

PhoneDomain::Result<PhoneItemDTO> PhoneDomain::createFolder(const QString& name, const QString& parentID,
                                                            std::stop_token stop)
{
    auto parent = pathOf(parentID);
    if (!parent)
        return Unexpected(parent.error());
    auto object = m_session->createFolder(name, *parent, stop);
    if (!object)
        return Unexpected(object.error());
    return dto(*object, std::nullopt, true);
}

PhoneDomain::Result<void> PhoneDomain::delete_(const QString& id, std::stop_token stop)
{
    auto path = pathOf(id);
    if (!path)
        return Unexpected(path.error());
    if (auto deleted = m_session->delete_(*path, stop); !deleted)
        return deleted;
    {
        const std::lock_guard lock(m_mutex);
        m_table.forget(*path);
    }
    persistIfChanged();
    return {};
}

PhoneDomain::Result<PhoneDomain::Placed> PhoneDomain::rename(const QString& id, const QString& name,
                                                             std::stop_token stop)
{
    auto path = pathOf(id);
    if (!path)
        return Unexpected(path.error());
    auto object = m_session->rename(*path, name, stop);
    if (!object)
        return Unexpected(object.error());
    {
        const std::lock_guard lock(m_mutex);
        m_table.move(*path, object->path);
    }
    auto record = dto(*object, std::nullopt, true);
    if (!record)
        return Unexpected(record.error());
    return Placed{std::move(*record), object->path};
}

PhoneDomain::Result<PhoneDomain::Placed> PhoneDomain::move(const QString& id, const QString& folderID,
                                                           std::stop_token stop)
{
    auto path = pathOf(id);
    if (!path)
        return Unexpected(path.error());
    auto folder = pathOf(folderID);
    if (!folder)
        return Unexpected(folder.error());
    auto object = m_session->move(*path, *folder, stop);
    if (!object)
        return Unexpected(object.error());
    {
        const std::lock_guard lock(m_mutex);
        m_table.move(*path, object->path);
    }
    auto record = dto(*object, std::nullopt, true);
    if (!record)
        return Unexpected(record.error());
    return Placed{std::move(*record), object->path};
}

QString PhoneDomain::temporaryName(const QString& name)
{
    const QString prefix = QStringLiteral("~quorvelle-")
                           + QUuid::createUuid().toString(QUuid::WithoutBraces).left(8).toLower() + QLatin1Char('-');
    const qsizetype room = kMaxNameLength - prefix.size();
    if (name.size() <= room)
        return prefix + name;
    // Cut between characters, never inside one: a broken surrogate pair or accent would make another name.
    const CharacterBoundaries boundaries(name);
    return prefix + name.left(boundaries.floor(room));
}

PhoneDomain::Result<PhoneObject> PhoneDomain::installUnderOriginalName(const PhonePath& temporary,
                                                                       const QString& source, const PhonePath& parent,
                                                                       const QString& name, std::stop_token stop)
{
    if (m_capabilities().contains(phonescore::PhoneCapabilities::rename)) {
        if (auto renamed = m_session->rename(temporary, name, stop))
            return *renamed;
        qCCritical(lcPhones, "renomeação do temporário recusada; enviando de novo com o nome");
    }
    auto uploaded = m_session->upload(source, parent, name, stop);
    if (!uploaded)
        return Unexpected(uploaded.error());
    if (!m_session->delete_(temporary, stop))
        qCCritical(lcPhones, "temporário da troca de conteúdo não pôde ser apagado");
    return *uploaded;
}

PhoneDomain::Result<PhoneDomain::Placed> PhoneDomain::replaceContents(const QString& id, const QString& source,
                                                                      std::stop_token stop)
{
    auto path = pathOf(id);
    if (!path)
        return Unexpected(path.error());
    const auto parent = path->parent();
    const auto name = path->name();
    if (!parent || !name)
        return Unexpected(PhoneError::notFound);

    auto temporary = m_session->upload(source, *parent, temporaryName(*name), stop);
    if (!temporary)
        return Unexpected(temporary.error());
    if (auto deleted = m_session->delete_(*path, stop); !deleted) {
        if (!m_session->delete_(temporary->path, stop))
            qCCritical(lcPhones, "temporário da troca de conteúdo não pôde ser apagado");
        return Unexpected(deleted.error());
    }
    auto installed = installUnderOriginalName(temporary->path, source, *parent, *name, stop);
    if (!installed) {
        // The new contents live on under the temporary name: keep the identifier on them.
        {
            const std::lock_guard lock(m_mutex);
            m_table.move(*path, temporary->path);
        }
        persistIfChanged();
        return Unexpected(installed.error());
    }
    if (installed->path != *path) {
        const std::lock_guard lock(m_mutex);
        m_table.move(*path, installed->path);
    }
    auto record = dto(*installed, std::nullopt, true);
    if (!record)
        return Unexpected(record.error());
    return Placed{std::move(*record), installed->path};
}

QFuture<ThumbnailAnswer> PhoneDomain::thumbnail(const QString& id, qint64 maxPixelSize, const QString& request)
{
    auto path = pathOf(id);
    if (!path)
        return QtFuture::makeReadyFuture(ThumbnailAnswer(Unexpected(phonescore::ThumbnailFailure(path.error()))));
    const auto name = path->name();
    if (!name || path->depth() < 2 || !m_rendering.hasThumbnail || !m_rendering.hasThumbnail(*name))
        return QtFuture::makeReadyFuture(ThumbnailAnswer(std::optional<QByteArray>()));
    const qint64 size = std::clamp<qint64>(maxPixelSize, 16, 1024);
    return m_thumbnails->thumbnail(phonescore::ThumbnailKey{*path, size}, request);
}

void PhoneDomain::cancelThumbnails(const QString& request)
{
    m_thumbnails->cancel(request);
}

void PhoneDomain::invalidateThumbnails()
{
    m_thumbnails->invalidate();
}

void PhoneDomain::close()
{
    m_session->closeNow();
}

}  // namespace qv::phones
