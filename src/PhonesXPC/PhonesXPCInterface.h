#pragma once

#include <optional>
#include <span>
#include <string_view>

#include <QCborMap>
#include <QString>

#include "PhonesXPC/PhoneItemDTO.h"
#include "Platform/XpcListener.h"

/// What crosses between the agent and the phone file-domain process: the names, the caps and peer rule of the link,
/// and the schema of each operation of the two protocols. A message that breaks its operation's schema, or names no
/// operation, closes the connection.
namespace qv::phonesxpc::PhonesXPCInterface {

/// The extension's service; here the name the registrar gives each domain's socket.
inline constexpr std::string_view serviceName = "app.quorvelle.rerur.phones.agent";
/// The unsigned, empty notice the extension posts once it listens.
inline constexpr std::string_view extensionUpNotification = "R8NV2K4QXW.app.quorvelle.phones.extension-up";
/// The parent identifier of a phone's storages.
inline constexpr std::string_view rootContainerIdentifier = "NSFileProviderRootContainerItemIdentifier";

QString serviceNameText();
QString extensionUpNotificationText();
QString rootContainerIdentifierText();

/// The link's caps: 64 MiB frames (a reply carries a whole working set), one descriptor, the nesting of a list reply,
/// an output bound that holds one whole reply.
qv::platform::XpcLimits limits();
/// The largest request frame: room for every argument of the largest operation at its bound.
inline constexpr qint64 maxRequestFrame = 64 * 1024;
/// The agent's end: the link's caps, taking in no frame longer than a request, since the agent is only asked.
qv::platform::XpcLimits agentLimits();
/// Admits only a peer running under this process's uid, on both ends of every link.
qv::platform::XpcPeerPredicate sameUidPeer();
/// A listener in a private folder (0700, the process's own) with the link's caps (`limits()` unless given) and peer
/// rule.
[[nodiscard]] qv::Expected<std::unique_ptr<qv::platform::XpcListener>, QString>
listen(const QString& path, std::optional<qv::platform::XpcLimits> caps = std::nullopt);
/// A connection to a listener's path with the link's caps and peer rule; not yet resumed.
[[nodiscard]] qv::Expected<qv::platform::XpcConnection, QString> connect(const QString& path);

/// The largest side a thumbnail may be asked for; a larger or non-positive one breaks the schema.
inline constexpr qint64 maxThumbnailPixelSize = 16384;
/// The longest text of each kind of argument, in UTF-16 units: a domain is a phone's serial (a USB string holds at
/// most 126 units), an item one of the table's identifiers or a container's, a name one entry of a folder (a
/// mount's names hold at most 255 bytes), a request a thumbnail batch's UUID. Each is far above what a sound peer
/// sends and far below what would cost the receiver memory.
inline constexpr qsizetype maxDomainLength = 1024;
inline constexpr qsizetype maxItemLength = 256;
inline constexpr qsizetype maxNameLength = 1024;
inline constexpr qsizetype maxRequestLength = 64;

enum class Protocol { agent, extensionSide };

enum class Op {
    item,
    list,
    listAll,
    syncAnchor,
    download,
    upload,
    replaceContents,
    remove,
    rename,
    move,
    createFolder,
    thumbnail,
    cancelThumbnails,
    catalogChanged,
};

enum class ArgKind { text, pixelSize };

struct ArgSpec {
    std::string_view key;
    ArgKind kind;
    /// The longest text, in UTF-16 units.
    qsizetype maxLength = 0;
};

/// What the reply's arguments carry: nothing (a one-way message), {"item"?, "error"?}, {"items"?, "error"?},
/// {"anchor"}, {"error"?} or {"data"?, "error"?}.
enum class ReplyKind { oneWay, record, records, anchor, error, data };

struct OpSpec {
    Protocol protocol;
    Op op;
    std::string_view selector;
    std::span<const ArgSpec> args;
    /// File handles the message carries: exactly this many.
    int descriptors;
    ReplyKind reply;
};

/// Every operation, the agent's thirteen in protocol order, then the extension's one.
std::span<const OpSpec> operations();
const OpSpec& specOf(Op op);
std::optional<OpSpec> specFor(Protocol protocol, const QString& selector);
QString selector(Op op);

/// Whether a message's arguments and descriptors fit its operation: exactly the keys of its schema, each of its type,
/// a text within its length, a pixel size within 1…maxThumbnailPixelSize, and exactly the descriptors it takes. The
/// reason when not.
[[nodiscard]] qv::Expected<void, QString> checkArguments(const OpSpec& spec, const QCborMap& args, qsizetype fdCount);

/// A reply's contents once checked against its operation's reply kind.
struct ReplyContents {
    std::optional<PhoneItemDTO> item;
    std::optional<std::vector<PhoneItemDTO>> items;
    std::optional<QString> anchor;
    std::optional<QByteArray> data;
    std::optional<qv::SuiteError> error;
};

/// The reply's arguments, built for its kind; keys of no meaning for the kind are left out.
QCborMap replyArguments(ReplyKind kind, const ReplyContents& contents);
/// Refuses other keys than the kind's, a value of the wrong type, a record or an error that does not decode, and an
/// anchor reply without its anchor; descriptors never come with a reply.
[[nodiscard]] qv::Expected<ReplyContents, QString> readReply(ReplyKind kind, const QCborMap& args, qsizetype fdCount);

}  // namespace qv::phonesxpc::PhonesXPCInterface
