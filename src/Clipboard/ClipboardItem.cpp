#include "Clipboard/ClipboardItem.h"

#include <algorithm>
#include <cmath>

#include <QtEndian>

#include "Clipboard/ClipboardText.h"
#include "QuorvelleCore/Foundation/CharacterBoundaries.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCore/Foundation/Overloaded.h"
#include "QuorvelleCore/Foundation/Sha256.h"
#include "QuorvelleCore/Foundation/TextFolding.h"

namespace qv::clipboard {

namespace {

void appendComponent(Sha256& hash, QByteArrayView bytes)
{
    const qint64 length = qToLittleEndian(qint64(bytes.size()));
    hash.append(QByteArrayView(reinterpret_cast<const char*>(&length), sizeof length));
    hash.append(bytes);
}

// A text's UTF-8 form in the key, made a window at a time: a whole copy of a text of many megabytes would cost its
// bytes again at every capture. Windows never split a surrogate pair, so the bytes are those of the whole text.
void appendTextComponent(Sha256& hash, QStringView text)
{
    constexpr qsizetype window = 64 * 1024;
    const auto forEachWindow = [&](auto&& use) {
        for (qsizetype at = 0; at < text.size();) {
            qsizetype end = std::min(at + window, text.size());
            if (end < text.size() && text[end - 1].isHighSurrogate())
                ++end;
            use(text.sliced(at, end - at).toUtf8());
            at = end;
        }
    };
    // The length comes first.
    qint64 length = 0;
    forEachWindow([&length](const QByteArray& bytes) { length += bytes.size(); });
    const qint64 little = qToLittleEndian(length);
    hash.append(QByteArrayView(reinterpret_cast<const char*>(&little), sizeof little));
    forEachWindow([&hash](const QByteArray& bytes) { hash.append(bytes); });
}

// The last path component; a folder's URL ends in a slash and still names the folder.
QString fileName(const QUrl& url)
{
    QString path = url.path(QUrl::FullyDecoded);
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 || path.size() == 1 ? path : path.sliced(slash + 1);
}

// What a text holds in memory: its UTF-16 code units.
qint64 heldBytes(const QString& s)
{
    return qint64(s.size()) * qint64(sizeof(QChar));
}

// Room a value was built with beyond its length is held but never counted: an item keeps exactly its length. A
// value with no room to spare is left as it is, shared with whoever made it.
template <class Value>
void dropSpareRoom(Value& value)
{
    if (value.capacity() > value.size())
        value.squeeze();
}

void dropSpareRoom(ClipboardPayload& payload)
{
    std::visit(overloaded{
                   [](payload::Text& p) { dropSpareRoom(p.text); },
                   [](payload::RichText& p) {
                       dropSpareRoom(p.rtf);
                       dropSpareRoom(p.plain);
                   },
                   [](payload::Image& p) { dropSpareRoom(p.bytes); },
                   [](payload::Files&) {},
                   [](payload::Oversized&) {},
               },
               payload);
}

// Rounding out of range is undefined, so the range is checked first.
bool fitsAfterRounding(double value)
{
    return std::isfinite(value) && value >= -0x1p63 && value < 0x1p63;
}

// A size no integer holds previews as 0×0 as a whole.
QString imagePreview(const ImageSize& s)
{
    const bool fits = fitsAfterRounding(s.width) && fitsAfterRounding(s.height);
    QString preview = QString::number(fits ? std::llround(s.width) : 0);
    preview += QChar(0x00D7);
    preview += QString::number(fits ? std::llround(s.height) : 0);
    return preview;
}

}  // namespace

ClipboardItem::ClipboardItem(QUuid id, ClipboardPayload payload, std::optional<QString> sourceBundleID,
                             std::optional<QString> sourceName, QDateTime capturedAt, bool isPinned)
    : m_id(id), m_payload(std::move(payload)), m_sourceBundleID(std::move(sourceBundleID)),
      m_sourceName(std::move(sourceName)), m_capturedAt(std::move(capturedAt)), m_isPinned(isPinned)
{
    dropSpareRoom(m_payload);
    m_contentKey = contentKey(m_payload);
    m_rowPreview = previewText(m_payload, rowPreviewLimit);
    m_searchableText = searchTextFor(m_payload);
    // Built by appends, and kept by every item for its life.
    dropSpareRoom(m_rowPreview);
    dropSpareRoom(m_searchableText);
    m_byteSize = byteSizeOf(m_payload);
    m_kind = kindOf(m_payload);
}

QString ClipboardItem::searchTextFor(const ClipboardPayload& payload) const
{
    QString search = TextFolding::folded(previewText(payload, searchPreviewLimit));
    if (m_sourceName && !m_sourceName->isEmpty())
        search += QLatin1Char('\n') + TextFolding::folded(*m_sourceName);
    return search;
}

ItemKind ClipboardItem::kindOf(const ClipboardPayload& payload)
{
    return std::visit(
        overloaded{
            [](const payload::Text& p) { return looksLikeURL(p.text) ? ItemKind::url : ItemKind::text; },
            [](const payload::RichText& p) { return looksLikeURL(p.plain) ? ItemKind::url : ItemKind::text; },
            [](const payload::Image&) { return ItemKind::image; },
            [](const payload::Files&) { return ItemKind::files; },
            [](const payload::Oversized&) { return ItemKind::oversized; },
        },
        payload);
}

qint64 ClipboardItem::byteSizeOf(const ClipboardPayload& payload)
{
    return std::visit(overloaded{
                          [](const payload::Text& p) { return heldBytes(p.text); },
                          [](const payload::RichText& p) { return qint64(p.rtf.size()) + heldBytes(p.plain); },
                          [](const payload::Image& p) { return qint64(p.bytes.size()); },
                          [](const payload::Files& p) {
                              qint64 sum = 0;
                              for (const QUrl& url : p.urls)
                                  sum += heldBytes(url.toLocalFile());
                              return sum;
                          },
                          [](const payload::Oversized&) { return qint64(0); },
                      },
                      payload);
}

std::optional<QString> ClipboardItem::fullDescription() const
{
    const auto* files = std::get_if<payload::Files>(&m_payload);
    if (!files || files->urls.size() < 2)
        return std::nullopt;
    QStringList names;
    names.reserve(files->urls.size());
    for (const QUrl& url : files->urls)
        names.append(fileName(url));
    return names.join(QLatin1Char('\n'));
}

bool ClipboardItem::isPastable() const
{
    return !std::holds_alternative<payload::Oversized>(m_payload);
}

bool ClipboardItem::hasPlainTextForm() const
{
    return !std::holds_alternative<payload::Image>(m_payload);
}

ClipboardItem ClipboardItem::oversized(const QString& reason) const
{
    ClipboardItem copy = *this;
    copy.m_payload = payload::Oversized{reason};
    copy.m_contentKey = QStringLiteral("oversized:") + m_contentKey;
    copy.m_rowPreview = previewText(copy.m_payload, rowPreviewLimit);
    copy.m_searchableText = copy.searchTextFor(copy.m_payload);
    copy.m_byteSize = 0;
    copy.m_kind = ItemKind::oversized;
    return copy;
}

ClipboardItem ClipboardItem::placeholder(QUuid id, const QString& reason, const QString& digest,
                                         std::optional<QString> sourceBundleID, std::optional<QString> sourceName,
                                         QDateTime capturedAt)
{
    ClipboardItem item(id, payload::Oversized{reason}, std::move(sourceBundleID), std::move(sourceName),
                       std::move(capturedAt), false);
    item.m_contentKey = QStringLiteral("oversized:") + digest;
    return item;
}

std::optional<ClipboardItem> ClipboardItem::merged(const QList<ClipboardItem>& items, const QDateTime& now)
{
    if (items.isEmpty())
        return std::nullopt;
    if (items.size() == 1)
        return items.front();
    QStringList texts;
    QList<QUrl> urls;
    for (const ClipboardItem& item : items) {
        const ClipboardPayload& p = item.payload();
        if (item.kind() == ItemKind::oversized || std::holds_alternative<payload::Image>(p))
            return std::nullopt;
        if (const auto* t = std::get_if<payload::Text>(&p))
            texts.append(t->text);
        else if (const auto* r = std::get_if<payload::RichText>(&p))
            texts.append(r->plain);
        else if (const auto* f = std::get_if<payload::Files>(&p))
            urls.append(f->urls);
    }
    if (texts.isEmpty() == urls.isEmpty())
        return std::nullopt;
    ClipboardPayload payload = urls.isEmpty() ? ClipboardPayload(payload::Text{texts.join(QLatin1Char('\n'))})
                                              : ClipboardPayload(payload::Files{urls});
    return ClipboardItem(QUuid::createUuid(), std::move(payload), std::nullopt, std::nullopt, now, false);
}

bool ClipboardItem::looksLikeURL(QStringView candidate)
{
    // A view: the text may be megabytes long, and only a short one can be an address.
    const QStringView s = text::trimmedView(candidate);
    if (s.isEmpty())
        return false;
    // Count characters only as far as the limit: the text may be megabytes long.
    if (s.size() > urlLengthLimit) {
        const CharacterBoundaries characters(s);
        if (characters.advance(0, urlLengthLimit) < s.size())
            return false;
    }
    if (text::containsWhitespace(s))
        return false;
    const QUrl url(s.toString(), QUrl::StrictMode);
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme != u"http" && scheme != u"https")
        return false;
    return url.host().contains(QLatin1Char('.'));
}

QString ClipboardItem::contentKey(const ClipboardPayload& payload)
{
    Sha256 hash;
    const char tag = char(payload.index());
    hash.append(QByteArrayView(&tag, 1));
    std::visit(overloaded{
                   [&](const payload::Text& p) { appendTextComponent(hash, p.text); },
                   [&](const payload::RichText& p) {
                       appendComponent(hash, p.rtf);
                       appendTextComponent(hash, p.plain);
                   },
                   [&](const payload::Image& p) { appendComponent(hash, p.bytes); },
                   [&](const payload::Files& p) {
                       for (const QUrl& url : p.urls)
                           appendComponent(hash, url.toLocalFile().toUtf8());
                   },
                   [&](const payload::Oversized& p) { appendComponent(hash, p.reason.toUtf8()); },
               },
               payload);
    return hash.finishHex();
}

QString ClipboardItem::previewText(const ClipboardPayload& payload, qsizetype limit)
{
    return std::visit<QString>(overloaded{
                                   [&](const payload::Text& p) { return text::preview(p.text, limit); },
                                   [&](const payload::RichText& p) { return text::preview(p.plain, limit); },
                                   [&](const payload::Oversized& p) { return text::preview(p.reason, limit); },
                                   [](const payload::Image& p) { return imagePreview(p.size); },
                                   [&](const payload::Files& p) {
                                       if (p.urls.isEmpty())
                                           return QString();
                                       const QString name = text::preview(fileName(p.urls.front()), limit);
                                       if (p.urls.size() == 1)
                                           return name;
                                       return L::string(QStringLiteral("clipboard.item.moreFiles"))
                                           .arg(name, QString::number(p.urls.size() - 1));
                                   },
                               },
                               payload);
}

}  // namespace qv::clipboard
