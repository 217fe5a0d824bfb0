#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "PhonesXPC/PhoneItemDTO.h"
#include "Platform/XpcConnection.h"

namespace qv::phonesxpc {

/// The answers of the agent's operations: a record, records or data, an error, or neither.
struct RecordAnswer {
    std::optional<PhoneItemDTO> item;
    std::optional<qv::SuiteError> error;
};
struct RecordsAnswer {
    std::optional<std::vector<PhoneItemDTO>> items;
    std::optional<qv::SuiteError> error;
};
struct DataAnswer {
    std::optional<QByteArray> data;
    std::optional<qv::SuiteError> error;
};

/// What the agent serves and the extension calls. Every operation names the phone's domain (its serial). Handlers run
/// on the connection's thread and must not block: they start the work and answer through the reply, from any
/// thread, once (a later answer goes nowhere). A file handle is the receiver's own copy of the descriptor, closed
/// when the last reference to it goes.
class PhonesAgentProtocol {
public:
    using RecordReply = std::function<void(RecordAnswer)>;
    using RecordsReply = std::function<void(RecordsAnswer)>;
    using AnchorReply = std::function<void(QString anchor)>;
    using ErrorReply = std::function<void(std::optional<qv::SuiteError> error)>;
    using DataReply = std::function<void(DataAnswer)>;
    using Fd = qv::platform::XpcFd;

    virtual ~PhonesAgentProtocol() = default;

    virtual void item(const QString& domain, const QString& item, RecordReply reply) = 0;
    virtual void list(const QString& domain, const QString& folder, RecordsReply reply) = 0;
    virtual void listAll(const QString& domain, RecordsReply reply) = 0;
    virtual void syncAnchor(const QString& domain, AnchorReply reply) = 0;
    /// `into` is open for writing.
    virtual void download(const QString& domain, const QString& item, Fd into, ErrorReply reply) = 0;
    /// `from` is open for reading.
    virtual void upload(const QString& domain, Fd from, const QString& parent, const QString& name,
                        RecordReply reply) = 0;
    virtual void replaceContents(const QString& domain, const QString& item, Fd from, RecordReply reply) = 0;
    virtual void remove(const QString& domain, const QString& item, ErrorReply reply) = 0;
    virtual void rename(const QString& domain, const QString& item, const QString& to, RecordReply reply) = 0;
    virtual void move(const QString& domain, const QString& item, const QString& parent, RecordReply reply) = 0;
    virtual void createFolder(const QString& domain, const QString& name, const QString& parent, RecordReply reply) = 0;
    /// `maxPixelSize` is within 1…PhonesXPCInterface::maxThumbnailPixelSize.
    virtual void thumbnail(const QString& domain, const QString& item, qint64 maxPixelSize, const QString& request,
                           DataReply reply) = 0;
    virtual void cancelThumbnails(const QString& request) = 0;
};

/// Serves an implementation on a connection: each message is checked against its operation's schema before the
/// implementation sees it; an unknown operation or a message off its schema closes the connection.
qv::platform::XpcExportedObject exportPhonesAgent(std::shared_ptr<PhonesAgentProtocol> object);

}  // namespace qv::phonesxpc
