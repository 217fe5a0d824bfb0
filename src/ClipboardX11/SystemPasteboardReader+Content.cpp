// How a snapshot reads an owner through a selection reader's session: its targets, then only what the
// classification needs. Split from the reader's threads and hand-overs.

#include <algorithm>

#include "Clipboard/PasteboardWatcher.h"
#include "Clipboard/StreamedText.h"
#include "ClipboardX11/ImageHeader.h"
#include "ClipboardX11/SystemPasteboardReader.h"
#include "PlatformX11/UriList.h"
#include "QuorvelleCore/Foundation/Sha256.h"

namespace qv::clipboard {

namespace {

using platform::X11SelectionReader;
using Kind = TooLargeRepresentation::Kind;

// The tag byte of the payload each representation makes, as the content key has it.
char tagOf(Kind kind)
{
    switch (kind) {
    case Kind::string:
        return char(ClipboardPayload(payload::Text{}).index());
    case Kind::rtf:
        return char(ClipboardPayload(payload::RichText{}).index());
    case Kind::image:
        return char(ClipboardPayload(payload::Image{}).index());
    }
    return 0;
}

struct Read {
    QByteArray bytes;
    std::optional<TooLargeRepresentation> refused;
};

// The first of `targets` the owner offers and converts; a refusal by size ends the search, since a smaller
// form of the same content would be a different item.
std::optional<Read> readFirst(X11SelectionReader::Session& session, const QByteArrayList& offered,
                              std::initializer_list<const char*> targets, Kind kind, qint64 cap)
{
    for (const char* target : targets) {
        if (!offered.contains(target))
            continue;
        Sha256 digest;
        const char tag = tagOf(kind);
        digest.append(QByteArrayView(&tag, 1));
        // Bytes kept here rather than by the conversion, so that this read's own cap (a read ahead's room) bounds
        // them, not only the reader's.
        QByteArray bytes;
        const qint64 room = std::max<qint64>(cap, 0);
        X11SelectionReader::Sink sink;
        sink.expect = [&bytes, room](qint64 n) {
            // From another program: bounded before any arithmetic.
            const qint64 want = std::clamp<qint64>(n, 0, room);
            if (want > bytes.capacity())
                bytes.reserve(qsizetype(want));
        };
        sink.take = [&](QByteArrayView chunk) {
            digest.append(chunk);
            if (qint64(bytes.size()) + chunk.size() > room)
                return false;
            // Grown by hand past an announcement too low: doubling would reserve up to twice the room.
            if (bytes.capacity() < bytes.size() + chunk.size())
                bytes.reserve(qsizetype(std::min<qint64>(
                    room, std::max<qint64>(bytes.size() + chunk.size(), 2 * qint64(bytes.capacity())))));
            bytes.append(chunk);
            return true;
        };
        auto c = session.stream(target, sink);
        if (c.status == X11SelectionReader::Status::read)
            return Read{std::move(bytes), std::nullopt};
        if (c.status == X11SelectionReader::Status::tooLarge)
            return Read{
                {}, TooLargeRepresentation{kind, c.receivedBytes, std::max<qint64>(cap - 1, 0), digest.finishHex()}};
    }
    return std::nullopt;
}

// A text target decoded as its bytes arrive, so that its bytes and its text are never held whole together; a text
// that would hold more than the cap is refused like bytes past it.
struct TextRead {
    std::optional<QString> text;
    std::optional<TooLargeRepresentation> refused;
};

// Told the bounds of the item a text being read will make: at least what it holds so far, at most that and two bytes
// for each byte still to come.
using TextProgress = std::function<void(qint64 leastBytes, qint64 mostBytes)>;

TextRead readText(X11SelectionReader::Session& session, const char* target, qint64 cap, const TextProgress& progress)
{
    Sha256 digest;
    const char tag = tagOf(Kind::string);
    digest.append(QByteArrayView(&tag, 1));
    StreamedText text(qstrcmp(target, "STRING") == 0 ? StreamedText::Encoding::latin1 : StreamedText::Encoding::utf8,
                      cap);
    std::optional<qint64> announced;
    qint64 received = 0;

    X11SelectionReader::Sink sink;
    sink.expect = [&](qint64 bytes) {
        // From another program: bounded before any arithmetic.
        announced = std::clamp<qint64>(bytes, 0, std::max<qint64>(cap, 0));
        text.expect(*announced);
    };
    sink.take = [&](QByteArrayView chunk) {
        digest.append(chunk);
        received += chunk.size();
        if (!text.take(chunk))
            return false;
        // Past its announced size an owner said too little: nothing is known of the end any more. White space alone
        // is never captured.
        if (progress && announced && received <= *announced && !text.isWhiteSpaceSoFar()) {
            const qint64 least = text.textBytes();
            // A UTF-16 unit at most for each byte to come, and for each of a cut sequence's (at most three) held back.
            const qint64 most = least + qint64(sizeof(QChar)) * (*announced - received + 3);
            // A text that might not fit this read's cap could end refused: no room is made for it.
            if (most < cap)
                progress(least, most);
        }
        return true;
    };
    const auto c = session.stream(target, sink);
    if (c.status == X11SelectionReader::Status::read)
        return TextRead{text.finish(), std::nullopt};
    if (c.status == X11SelectionReader::Status::tooLarge)
        return TextRead{std::nullopt, TooLargeRepresentation{Kind::string, c.receivedBytes,
                                                             std::max<qint64>(cap - 1, 0), digest.finishHex()}};
    return {};
}

PasteboardSnapshot readOwnerContent(X11SelectionReader::Session& session, qint64 byteCap, std::optional<qint64> notFrom,
                                    const SystemPasteboardReader::Incoming& incoming,
                                    const std::optional<SystemPasteboardReader::KnownOwner>& known)
{
    PasteboardSnapshot s;
    s.changeCount = qint64(session.changeCount());
    const QByteArrayList offered = known ? known->targets : session.targets();
    for (const QByteArray& target : offered)
        s.types.append(QString::fromLatin1(target));
    s.ownerPid = known && known->pid ? known->pid : session.ownerPid();
    if (notFrom && s.ownerPid == notFrom)
        return s;
    if (offered.contains(PasteboardWatcher::passwordHintType.toLatin1())) {
        const auto hint = session.convert(PasteboardWatcher::passwordHintType.toLatin1());
        if (hint.status == X11SelectionReader::Status::read)
            s.passwordHint = QString::fromUtf8(hint.data).trimmed();
    }
    // Concealed content is read no further.
    if (PasteboardWatcher::isConcealed(s))
        return s;
    if (offered.contains("text/uri-list")) {
        const auto list = session.convert("text/uri-list");
        if (list.status == X11SelectionReader::Status::read)
            s.fileURLs = platform::localFileUrls(list.data);
        if (!s.fileURLs.isEmpty())
            return s;
    }
    // Room is made for a text only when it will be the item: rich text or an image would be, and either could end
    // refused and leave a placeholder.
    TextProgress progress;
    const bool textAlone = std::ranges::none_of(
        std::initializer_list<const char*>{"text/rtf", "application/rtf", "image/png", "image/tiff"},
        [&offered](const char* t) { return offered.contains(t); });
    if (incoming && textAlone) {
        progress = [&incoming, &s](qint64 least, qint64 most) { incoming(IncomingText{s, least, most}); };
    }
    for (const char* target : {"UTF8_STRING", "text/plain;charset=utf-8", "STRING"}) {
        if (!offered.contains(target))
            continue;
        TextRead text = readText(session, target, byteCap, progress);
        if (text.refused) {
            s.tooLarge.append(*text.refused);
            break;
        }
        if (text.text) {
            s.string = std::move(text.text);
            break;
        }
    }
    if (auto rtf = readFirst(session, offered, {"text/rtf", "application/rtf"}, Kind::rtf, byteCap)) {
        if (rtf->refused)
            s.tooLarge.append(*rtf->refused);
        else
            s.rtf = std::move(rtf->bytes);
    }
    if (auto image = readFirst(session, offered, {"image/png", "image/tiff"}, Kind::image, byteCap)) {
        if (image->refused) {
            s.tooLarge.append(*image->refused);
        } else {
            s.imageSize = ImageHeader::pointSize(image->bytes);
            s.imageData = std::move(image->bytes);
        }
    }
    return s;
}

}  // namespace

PasteboardSnapshot SystemPasteboardReader::read(X11SelectionReader::Session& session, qint64 byteCap,
                                                std::optional<qint64> notFrom, const Incoming& incoming,
                                                const std::optional<KnownOwner>& known)
{
    PasteboardSnapshot s = readOwnerContent(session, byteCap, notFrom, incoming, known);
    // A conversion the change abandoned left its representation out: the rest would pass for the whole. A change
    // after the last answer leaves the read whole.
    s.overtaken = session.overtaken();
    return s;
}

}  // namespace qv::clipboard
