#pragma once

#include <functional>
#include <memory>

#include "PhonesXPC/PhonesAgentProtocol.h"
#include "Platform/XpcConnection.h"

namespace qv::phonesxpc {

/// The extension's side of the agent's protocol: typed calls over a connection. Exactly one of a call's handlers
/// runs, on the connection's thread: the answer, or the error handler when the connection ends first or the reply
/// breaks its operation's schema (which also closes the connection). A call off its own schema (no file handle where
/// one is needed, a pixel size out of bounds) fails at once through its error handler and is not sent. A file handle
/// is sent as a copy of the descriptor; the caller keeps and closes its own.
class PhonesAgentProxy final {
public:
    using ErrorHandler = qv::platform::XpcConnection::ErrorHandler;

    /// The connection must outlive the proxy.
    explicit PhonesAgentProxy(qv::platform::XpcConnection& connection);

    void item(const QString& domain, const QString& item, std::function<void(RecordAnswer)> reply,
              ErrorHandler onError);
    void list(const QString& domain, const QString& folder, std::function<void(RecordsAnswer)> reply,
              ErrorHandler onError);
    void listAll(const QString& domain, std::function<void(RecordsAnswer)> reply, ErrorHandler onError);
    void syncAnchor(const QString& domain, std::function<void(QString)> reply, ErrorHandler onError);
    void download(const QString& domain, const QString& item, int into,
                  std::function<void(std::optional<qv::SuiteError>)> reply, ErrorHandler onError);
    void upload(const QString& domain, int from, const QString& parent, const QString& name,
                std::function<void(RecordAnswer)> reply, ErrorHandler onError);
    void replaceContents(const QString& domain, const QString& item, int from, std::function<void(RecordAnswer)> reply,
                         ErrorHandler onError);
    void remove(const QString& domain, const QString& item, std::function<void(std::optional<qv::SuiteError>)> reply,
                ErrorHandler onError);
    void rename(const QString& domain, const QString& item, const QString& to, std::function<void(RecordAnswer)> reply,
                ErrorHandler onError);
    void move(const QString& domain, const QString& item, const QString& parent,
              std::function<void(RecordAnswer)> reply, ErrorHandler onError);
    void createFolder(const QString& domain, const QString& name, const QString& parent,
                      std::function<void(RecordAnswer)> reply, ErrorHandler onError);
    void thumbnail(const QString& domain, const QString& item, qint64 maxPixelSize, const QString& request,
                   std::function<void(DataAnswer)> reply, ErrorHandler onError);
    /// One-way; false when the connection has ended.
    [[nodiscard]] bool cancelThumbnails(const QString& request);

private:
    qv::platform::XpcConnection* m_connection;
};

}  // namespace qv::phonesxpc
