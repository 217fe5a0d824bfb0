#include "PhonesXPC/PhonesAgentProxy.h"

#include "PhonesXPC/PhonesXPCInterface.h"

namespace qv::phonesxpc {

namespace PXI = PhonesXPCInterface;

namespace {

using PhonesProxyContents = std::function<void(PXI::ReplyContents&&)>;

// A reply off its schema still ends the call through its error handler: the connection closes on the false
// answer, and the call, already taken off the pending ones, would otherwise hear nothing.
void phonesProxyCall(qv::platform::XpcConnection* connection, PXI::Op op, const QCborMap& args,
                     PhonesProxyContents onContents, PhonesAgentProxy::ErrorHandler onError, int fd = -1)
{
    const PXI::OpSpec& spec = PXI::specOf(op);
    // A call the agent would refuse is failed here: sent, it would close the link and every other call on it.
    if (auto checked = PXI::checkArguments(spec, args, fd >= 0 ? 1 : 0); !checked) {
        if (onError)
            onError(checked.error());
        return;
    }
    auto onReply = [kind = spec.reply, onContents, onError](qv::platform::XpcEnvelope&& reply) {
        auto contents = PXI::readReply(kind, reply.args, qsizetype(reply.fds.size()));
        if (!contents) {
            if (onError)
                onError(contents.error());
            return false;
        }
        onContents(std::move(*contents));
        return true;
    };
    const int fds[1] = {fd};
    connection->call(PXI::selector(op), args, std::move(onReply), std::move(onError),
                     fd >= 0 ? std::span<const int>(fds) : std::span<const int>());
}

QCborMap phonesArgs(std::initializer_list<std::pair<const char*, QString>> entries)
{
    QCborMap map;
    for (const auto& [key, value] : entries)
        map.insert(QLatin1StringView(key), value);
    return map;
}

PhonesProxyContents asRecord(std::function<void(RecordAnswer)> reply)
{
    return [reply = std::move(reply)](PXI::ReplyContents&& c) {
        reply(RecordAnswer{std::move(c.item), std::move(c.error)});
    };
}

PhonesProxyContents asError(std::function<void(std::optional<qv::SuiteError>)> reply)
{
    return [reply = std::move(reply)](PXI::ReplyContents&& c) { reply(std::move(c.error)); };
}

PhonesProxyContents asRecords(std::function<void(RecordsAnswer)> reply)
{
    return [reply = std::move(reply)](PXI::ReplyContents&& c) {
        reply(RecordsAnswer{std::move(c.items), std::move(c.error)});
    };
}

}  // namespace

PhonesAgentProxy::PhonesAgentProxy(qv::platform::XpcConnection& connection) : m_connection(&connection) {}

void PhonesAgentProxy::item(const QString& domain, const QString& item, std::function<void(RecordAnswer)> reply,
                            ErrorHandler onError)
{
    phonesProxyCall(m_connection, PXI::Op::item, phonesArgs({{"domain", domain}, {"item", item}}),
                    asRecord(std::move(reply)), std::move(onError));
}

void PhonesAgentProxy::list(const QString& domain, const QString& folder, std::function<void(RecordsAnswer)> reply,
                            ErrorHandler onError)
{
    phonesProxyCall(m_connection, PXI::Op::list, phonesArgs({{"domain", domain}, {"folder", folder}}),
                    asRecords(std::move(reply)), std::move(onError));
}

void PhonesAgentProxy::listAll(const QString& domain, std::function<void(RecordsAnswer)> reply, ErrorHandler onError)
{
    phonesProxyCall(m_connection, PXI::Op::listAll, phonesArgs({{"domain", domain}}), asRecords(std::move(reply)),
                    std::move(onError));
}

void PhonesAgentProxy::syncAnchor(const QString& domain, std::function<void(QString)> reply, ErrorHandler onError)
{
    phonesProxyCall(
        m_connection, PXI::Op::syncAnchor, phonesArgs({{"domain", domain}}),
        [reply = std::move(reply)](PXI::ReplyContents&& c) { reply(c.anchor.value_or(QString())); },
        std::move(onError));
}

void PhonesAgentProxy::download(const QString& domain, const QString& item, int into,
                                std::function<void(std::optional<qv::SuiteError>)> reply, ErrorHandler onError)
{
    phonesProxyCall(m_connection, PXI::Op::download, phonesArgs({{"domain", domain}, {"item", item}}),
                    asError(std::move(reply)), std::move(onError), into);
}

void PhonesAgentProxy::upload(const QString& domain, int from, const QString& parent, const QString& name,
                              std::function<void(RecordAnswer)> reply, ErrorHandler onError)
{
    phonesProxyCall(m_connection, PXI::Op::upload, phonesArgs({{"domain", domain}, {"into", parent}, {"name", name}}),
                    asRecord(std::move(reply)), std::move(onError), from);
}

void PhonesAgentProxy::replaceContents(const QString& domain, const QString& item, int from,
                                       std::function<void(RecordAnswer)> reply, ErrorHandler onError)
{
    phonesProxyCall(m_connection, PXI::Op::replaceContents, phonesArgs({{"domain", domain}, {"item", item}}),
                    asRecord(std::move(reply)), std::move(onError), from);
}

void PhonesAgentProxy::remove(const QString& domain, const QString& item,
                              std::function<void(std::optional<qv::SuiteError>)> reply, ErrorHandler onError)
{
    phonesProxyCall(m_connection, PXI::Op::remove, phonesArgs({{"domain", domain}, {"item", item}}),
                    asError(std::move(reply)), std::move(onError));
}

void PhonesAgentProxy::rename(const QString& domain, const QString& item, const QString& to,
                              std::function<void(RecordAnswer)> reply, ErrorHandler onError)
{
    phonesProxyCall(m_connection, PXI::Op::rename, phonesArgs({{"domain", domain}, {"item", item}, {"to", to}}),
                    asRecord(std::move(reply)), std::move(onError));
}

void PhonesAgentProxy::move(const QString& domain, const QString& item, const QString& parent,
                            std::function<void(RecordAnswer)> reply, ErrorHandler onError)
{
    phonesProxyCall(m_connection, PXI::Op::move, phonesArgs({{"domain", domain}, {"item", item}, {"into", parent}}),
                    asRecord(std::move(reply)), std::move(onError));
}

void PhonesAgentProxy::createFolder(const QString& domain, const QString& name, const QString& parent,
                                    std::function<void(RecordAnswer)> reply, ErrorHandler onError)
{
    phonesProxyCall(m_connection, PXI::Op::createFolder,
                    phonesArgs({{"domain", domain}, {"named", name}, {"in", parent}}), asRecord(std::move(reply)),
                    std::move(onError));
}

void PhonesAgentProxy::thumbnail(const QString& domain, const QString& item, qint64 maxPixelSize,
                                 const QString& request, std::function<void(DataAnswer)> reply, ErrorHandler onError)
{
    QCborMap args = phonesArgs({{"domain", domain}, {"item", item}, {"request", request}});
    args.insert(QStringLiteral("maxPixelSize"), maxPixelSize);
    phonesProxyCall(
        m_connection, PXI::Op::thumbnail, args,
        [reply = std::move(reply)](PXI::ReplyContents&& c) {
            reply(DataAnswer{std::move(c.data), std::move(c.error)});
        },
        std::move(onError));
}

bool PhonesAgentProxy::cancelThumbnails(const QString& request)
{
    return m_connection->send(PXI::selector(PXI::Op::cancelThumbnails), phonesArgs({{"request", request}}));
}

}  // namespace qv::phonesxpc
