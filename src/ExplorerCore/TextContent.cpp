#include "ExplorerCore/TextContent.h"

#include <QMimeDatabase>
#include <QStringDecoder>

#include "ExplorerCore/FilePath.h"
#include "QuorvelleCore/Foundation/Windows1252.h"

namespace qv::explorer {

namespace {

// A decoder that reports errors: Qt's lenient conversions would hand back U+FFFD silently.
std::optional<QString> strictUtf8(QByteArrayView bytes, bool keepMark)
{
    using F = QStringConverter::Flag;
    QStringDecoder decoder(QStringConverter::Utf8, keepMark ? F::Stateless | F::ConvertInitialBom : F::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

bool isTextByte(unsigned char b)
{
    return b >= 0x20 || b == 0x09 || b == 0x0A || b == 0x0B || b == 0x0C || b == 0x0D || b == 0x1B;
}

bool isWellFormed(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            return false;
    }
    return true;
}

QStringList components(const QString& path)
{
    return FilePath::standardized(path).split(u'/', Qt::SkipEmptyParts);
}

}  // namespace

std::optional<QString> TextDecoding::decode(QByteArrayView bytes)
{
    const qsizetype n = bytes.size();
    for (qsizetype k = 0; k <= std::min<qsizetype>(n, 3); ++k)
        if (auto text = strictUtf8(bytes.first(n - k), true))
            return text;
    for (const char c : bytes)
        if (!isTextByte(static_cast<unsigned char>(c)))
            return std::nullopt;
    return QString::fromLatin1(bytes);
}

bool TextFileContent::isCopyable(const std::optional<QString>& contentType)
{
    if (!contentType)
        return false;
    const QMimeDatabase db;
    const QMimeType type = db.mimeTypeForName(*contentType);
    if (!type.isValid())
        return false;
    // "text/rtf" is an alias of "application/rtf": a rich text document inherits plain text yet copies as markup.
    if (type.name() == u"application/rtf" || type.name() == u"text/rtf"
        || type.inherits(QStringLiteral("application/rtf")))
        return false;
    return type.inherits(QStringLiteral("text/plain"));
}

std::optional<QString> TextFileContent::decode(QByteArrayView bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return strictUtf8(bytes.sliced(3), true);
    const bool little = bytes.startsWith("\xFF\xFE");
    if (little || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder decoder(little ? QStringConverter::Utf16LE : QStringConverter::Utf16BE,
                               QStringConverter::Flag::Stateless);
        // Qt's UTF-16 decoder passes a cut last unit and lone surrogates through without an error.
        const QByteArrayView body = bytes.sliced(2);
        if (body.size() % 2 != 0)
            return std::nullopt;
        QString text = decoder.decode(body);
        if (decoder.hasError() || !isWellFormed(text))
            return std::nullopt;
        return text;
    }
    if (bytes.contains('\0'))
        return std::nullopt;
    if (auto text = strictUtf8(bytes, false))
        return text;
    const auto& table = Windows1252::scalars();
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (const char c : bytes)
        *out++ = QChar(table[static_cast<unsigned char>(c)]);
    return text;
}

bool FolderWritability::isWritable(const QString& folder, bool diskSaysWritable, const QList<ConnectedPhone>& phones)
{
    const QStringList mine = components(folder);
    for (const ConnectedPhone& phone : phones) {
        const QStringList root = components(phone.url.path(QUrl::FullyDecoded));
        if (root.isEmpty() || root.size() > mine.size())
            continue;
        if (!std::equal(root.begin(), root.end(), mine.begin()))
            continue;
        if (root.size() == mine.size())
            return false;
        return diskSaysWritable && !phone.isReadOnly;
    }
    return diskSaysWritable;
}

}  // namespace qv::explorer
