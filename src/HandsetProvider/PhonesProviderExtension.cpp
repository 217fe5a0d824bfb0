#include "HandsetProvider/PhonesProviderExtension.h"

#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QUuid>

#include "HandsetProvider/AgentChannel.h"
#include "HandsetProvider/HandsetProviderLog.h"
#include "HandsetProvider/NoAgent.h"
#include "HandsetProvider/Once.h"
#include "Platform/FileNameCodec.h"

namespace qv::handsetprovider {

using phonesxpc::RecordAnswer;
using phonesxpc::RecordsAnswer;

namespace {

using ItemOnce = Once<std::optional<PhoneItem>, std::optional<ProviderError>>;

ProviderError noSuchItem(const QString& identifier)
{
    return ProviderError{FileProviderErrors::fileProvider(FileProviderErrors::noSuchItem), identifier};
}

ProviderError failure(const qv::SuiteError& error)
{
    return ProviderError{error, std::nullopt};
}

// A new empty file of the temporary folder, named by an upper-case UUID; its path and a descriptor open as asked.
struct TemporaryFile {
    QString path;
    int fd = -1;
};
std::optional<TemporaryFile> makeTemporaryFile(const QString& folder, int access)
{
    const QString path = QDir(folder).filePath(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
    const int fd =
        ::open(FileNameCodec::encode(path).constData(), access | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return std::nullopt;
    return TemporaryFile{path, fd};
}

void removeFile(const QString& path)
{
    ::unlink(FileNameCodec::encode(path).constData());
}

// The answer of an item-returning call: the record, the translated error, or `missing` when neither came.
void answerRecord(ItemOnce& once, const RecordAnswer& reply, const std::optional<QString>& item,
                  const ProviderError& missing)
{
    if (reply.error)
        once(std::nullopt, FileProviderErrors::translate(*reply.error, item));
    else if (reply.item)
        once(PhoneItem(*reply.item), std::nullopt);
    else
        once(std::nullopt, missing);
}

}  // namespace

PhonesProviderExtension::PhonesProviderExtension(Options options) : m_options(std::move(options))
{
    if (m_options.channel) {
        m_options.channel->setCatalogHandler(m_options.serial, [signal = m_options.signalWorkingSet] {
            qCInfo(HandsetProviderLog::log, "catálogo mudou; conjunto de trabalho sinalizado");
            if (signal)
                signal();
        });
    }
}

PhonesProviderExtension::~PhonesProviderExtension()
{
    invalidate();
}

void PhonesProviderExtension::invalidate()
{
    if (m_options.channel)
        m_options.channel->removeCatalogHandler(m_options.serial);
}

PhoneRootItem PhonesProviderExtension::rootItem() const
{
    return PhoneRootItem(m_options.displayName.isEmpty() ? QStringLiteral("Quorvelle") : m_options.displayName);
}

ProviderError PhonesProviderExtension::noTrash(const char* context) const
{
    qCInfo(HandsetProviderLog::log, "lixeira pedida (%s): o celular não tem; noSuchItem", context);
    return noSuchItem(Containers::trash());
}

void PhonesProviderExtension::item(const QString& identifier, ItemAnswer answer)
{
    if (identifier == Containers::trash()) {
        answer(std::nullopt, noTrash("item"));
        return;
    }
    auto once = std::make_shared<ItemOnce>(std::move(answer));
    m_options.client->withAgent(
        [once](const qv::SuiteError& error) { (*once)(std::nullopt, failure(error)); },
        [once, serial = m_options.serial, identifier](const std::shared_ptr<AgentProxy>& agent) {
            agent->calls().item(
                serial, identifier,
                [once, identifier](RecordAnswer reply) {
                    answerRecord(*once, reply, identifier, noSuchItem(identifier));
                },
                agent->onError());
        });
}

void PhonesProviderExtension::fetchContents(const QString& identifier, ContentsAnswer answer)
{
    const auto file = makeTemporaryFile(m_options.temporaryDirectory, O_WRONLY);
    if (!file) {
        answer(std::nullopt, std::nullopt, failure(FileProviderErrors::cocoa(fileWriteUnknown)));
        return;
    }
    // The descriptor and the file go with the first answer: handed over on success, removed otherwise.
    auto once = std::make_shared<Once<std::optional<PhoneItem>, std::optional<ProviderError>>>(
        [answer = std::move(answer), path = file->path, fd = file->fd](std::optional<PhoneItem> item,
                                                                       std::optional<ProviderError> error) {
            ::close(fd);
            if (!item) {
                removeFile(path);
                answer(std::nullopt, std::nullopt, std::move(error));
                return;
            }
            answer(path, std::move(item), std::nullopt);
        });
    m_options.client->withAgent(
        [once](const qv::SuiteError& error) { (*once)(std::nullopt, failure(error)); },
        [once, serial = m_options.serial, identifier, fd = file->fd](const std::shared_ptr<AgentProxy>& agent) {
            agent->calls().download(
                serial, identifier, fd,
                [once, agent, serial, identifier](std::optional<qv::SuiteError> error) {
                    if (error) {
                        (*once)(std::nullopt, FileProviderErrors::translate(*error, identifier));
                        return;
                    }
                    agent->calls().item(
                        serial, identifier,
                        [once, identifier](RecordAnswer reply) {
                            answerRecord(*once, reply, identifier, noSuchItem(identifier));
                        },
                        agent->onError());
                },
                agent->onError());
        });
}

void PhonesProviderExtension::createItem(const Template& item, const std::optional<QString>& contents,
                                         ItemAnswer answer)
{
    if (item.isLink) {
        answer(std::nullopt, failure(FileProviderErrors::cocoa(FileProviderErrors::featureUnsupported)));
        return;
    }
    auto once = std::make_shared<ItemOnce>(std::move(answer));
    const auto missing = failure(NoAgent::error());
    if (item.isFolder) {
        m_options.client->withAgent(
            [once](const qv::SuiteError& error) { (*once)(std::nullopt, failure(error)); },
            [once, serial = m_options.serial, item, missing](const std::shared_ptr<AgentProxy>& agent) {
                agent->calls().createFolder(
                    serial, item.filename, item.parent,
                    [once, missing](RecordAnswer reply) { answerRecord(*once, reply, std::nullopt, missing); },
                    agent->onError());
            });
        return;
    }
    int fd = -1;
    QString emptyFile;
    if (contents) {
        fd = ::open(FileNameCodec::encode(*contents).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            (*once)(std::nullopt, failure(FileProviderErrors::cocoa(FileProviderErrors::fileReadUnknown)));
            return;
        }
    } else {
        const auto empty = makeTemporaryFile(m_options.temporaryDirectory, O_RDONLY);
        if (!empty) {
            (*once)(std::nullopt, failure(FileProviderErrors::cocoa(fileWriteUnknown)));
            return;
        }
        fd = empty->fd;
        emptyFile = empty->path;
    }
    auto upload = std::make_shared<ItemOnce>(
        [once, fd, emptyFile](std::optional<PhoneItem> made, std::optional<ProviderError> error) {
            ::close(fd);
            if (!emptyFile.isEmpty())
                removeFile(emptyFile);
            (*once)(std::move(made), std::move(error));
        });
    m_options.client->withAgent(
        [upload](const qv::SuiteError& error) { (*upload)(std::nullopt, failure(error)); },
        [upload, serial = m_options.serial, item, fd, missing](const std::shared_ptr<AgentProxy>& agent) {
            agent->calls().upload(
                serial, fd, item.parent, item.filename,
                [upload, missing](RecordAnswer reply) { answerRecord(*upload, reply, std::nullopt, missing); },
                agent->onError());
        });
}

void PhonesProviderExtension::modifyItem(const QString& identifier, const Changes& changes, ItemAnswer answer)
{
    int fd = -1;
    if (changes.contents) {
        fd = ::open(FileNameCodec::encode(*changes.contents).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            answer(std::nullopt, failure(FileProviderErrors::cocoa(FileProviderErrors::fileReadUnknown)));
            return;
        }
    }
    auto once = std::make_shared<ItemOnce>(
        [answer = std::move(answer), fd](std::optional<PhoneItem> item, std::optional<ProviderError> error) {
            if (fd >= 0)
                ::close(fd);
            answer(std::move(item), std::move(error));
        });
    m_options.client->withAgent(
        [once](const qv::SuiteError& error) { (*once)(std::nullopt, failure(error)); },
        [once, serial = m_options.serial, identifier, changes, fd](const std::shared_ptr<AgentProxy>& agent) {
            auto& calls = agent->calls();
            const auto finish = [once, identifier](RecordAnswer reply) {
                answerRecord(*once, reply, identifier, noSuchItem(identifier));
            };
            // Each step's record is dropped but the last one's; an error ends the chain.
            std::function<void(RecordAnswer)> afterMove = finish;
            if (fd >= 0) {
                afterMove = [once, agent, serial, identifier, fd, finish](RecordAnswer reply) {
                    if (reply.error || !reply.item)
                        return finish(reply);
                    agent->calls().replaceContents(serial, identifier, fd, finish, agent->onError());
                };
            }
            std::function<void(RecordAnswer)> afterRename = afterMove;
            if (changes.parent) {
                const bool renamed = changes.filename.has_value();
                afterRename = [once, agent, serial, identifier, parent = *changes.parent, afterMove, renamed,
                               previous = changes.previousFilename](RecordAnswer reply) {
                    if (reply.error || !reply.item)
                        return afterMove(reply);
                    agent->calls().move(
                        serial, identifier, parent,
                        [once, agent, serial, identifier, afterMove, renamed, previous](RecordAnswer moved) {
                            if (!moved.error || !renamed || previous.isEmpty())
                                return afterMove(moved);
                            // The rename went through: put the old name back so the item is not left half
                            // changed, then answer the move's error whatever the undo gave.
                            qCInfo(HandsetProviderLog::log, "mover falhou depois de renomear; nome antigo de volta");
                            agent->calls().rename(
                                serial, identifier, previous, [afterMove, moved](RecordAnswer) { afterMove(moved); },
                                [afterMove, moved](const QString&) { afterMove(moved); });
                        },
                        agent->onError());
                };
            }
            if (changes.filename)
                calls.rename(serial, identifier, *changes.filename, afterRename, agent->onError());
            else if (changes.parent)
                afterRename(RecordAnswer{phonesxpc::PhoneItemDTO(identifier, {}, {}, false, {}, {}, {}, 0), {}});
            else if (fd >= 0)
                calls.replaceContents(serial, identifier, fd, finish, agent->onError());
            else
                calls.item(serial, identifier, finish, agent->onError());
        });
}

void PhonesProviderExtension::deleteItem(const QString& identifier, bool recursive, DoneAnswer answer)
{
    auto once = std::make_shared<Once<std::optional<ProviderError>>>(std::move(answer));
    m_options.client->withAgent(
        [once](const qv::SuiteError& error) { (*once)(failure(error)); },
        [once, serial = m_options.serial, identifier, recursive](const std::shared_ptr<AgentProxy>& agent) {
            const auto remove = [once, agent, serial, identifier] {
                agent->calls().remove(
                    serial, identifier,
                    [once, identifier](std::optional<qv::SuiteError> error) {
                        if (error)
                            (*once)(FileProviderErrors::translate(*error, identifier));
                        else
                            (*once)(std::nullopt);
                    },
                    agent->onError());
            };
            if (recursive)
                return remove();
            // The agent deletes a folder with everything in it: a plain delete must not take what it holds.
            agent->calls().item(
                serial, identifier,
                [once, agent, serial, identifier, remove](RecordAnswer reply) {
                    if (reply.error)
                        return (*once)(FileProviderErrors::translate(*reply.error, identifier));
                    if (!reply.item)
                        return (*once)(noSuchItem(identifier));
                    if (!reply.item->isFolder())
                        return remove();
                    agent->calls().list(
                        serial, identifier,
                        [once, identifier, remove](RecordsAnswer listed) {
                            if (listed.error)
                                return (*once)(FileProviderErrors::translate(*listed.error, identifier));
                            if (listed.items && !listed.items->empty())
                                return (*once)(failure(FileProviderErrors::fileProvider(directoryNotEmpty)));
                            remove();
                        },
                        agent->onError());
                },
                agent->onError());
        });
}

qv::Expected<std::shared_ptr<PhoneEnumerator>, ProviderError>
PhonesProviderExtension::enumerator(const QString& container)
{
    if (container == Containers::trash())
        return std::unexpected(noTrash("enumerador"));
    return std::make_shared<PhoneEnumerator>(container, m_options.serial, m_options.client, m_anchors);
}

}  // namespace qv::handsetprovider
