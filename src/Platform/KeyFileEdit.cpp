#include "Platform/KeyFileEdit.h"

#include <QList>

namespace qv::platform {

namespace {

// The group a trimmed header line opens; none for any other line.
std::optional<QString> keyFileHeaderGroup(const QString& trimmed)
{
    if (trimmed.startsWith(u'[') && trimmed.endsWith(u']'))
        return trimmed.mid(1, trimmed.size() - 2);
    return std::nullopt;
}

// The key of a trimmed line, as the reader takes it; none for comments, headers and lines without "=".
std::optional<QString> keyFileLineKey(const QString& trimmed)
{
    if (trimmed.isEmpty() || trimmed.startsWith(u'#') || trimmed.startsWith(u'['))
        return std::nullopt;
    const qsizetype equals = trimmed.indexOf(u'=');
    if (equals <= 0)
        return std::nullopt;
    return trimmed.left(equals).trimmed();
}

}  // namespace

QByteArray KeyFileEdit::setValue(const QByteArray& file, const QString& group, const QString& key,
                                 const std::optional<QString>& value)
{
    QList<QByteArray> lines = file.split('\n');
    // A file ending in a line break splits into a last empty piece, which is that break and no line.
    const bool endsWithBreak = file.isEmpty() || file.endsWith('\n');
    if (endsWithBreak)
        lines.removeLast();
    const QByteArray newLine = value ? (key + u'=' + *value).toUtf8() : QByteArray();

    std::optional<QString> current;
    bool written = false;
    // Where a missing key goes: after the last line of the group's first section that is not blank.
    qsizetype insertAfter = -1;
    bool inFirstSection = false;
    bool sawGroup = false;
    QList<QByteArray> out;
    out.reserve(lines.size() + 2);
    for (const QByteArray& raw : lines) {
        const QString trimmed = QString::fromUtf8(raw).trimmed();
        if (const auto opened = keyFileHeaderGroup(trimmed)) {
            current = opened;
            inFirstSection = *opened == group && !sawGroup;
            if (inFirstSection) {
                sawGroup = true;
                insertAfter = out.size();
            }
            out.append(raw);
            continue;
        }
        if (current == group) {
            if (keyFileLineKey(trimmed) == key) {
                if (value && !written) {
                    out.append(newLine);
                    written = true;
                    if (inFirstSection)
                        insertAfter = out.size() - 1;
                }
                continue;
            }
            if (inFirstSection && !trimmed.isEmpty())
                insertAfter = out.size();
        }
        out.append(raw);
    }
    if (value && !written) {
        if (sawGroup) {
            out.insert(insertAfter + 1, newLine);
        } else {
            out.append(QByteArray("[") + group.toUtf8() + ']');
            out.append(newLine);
        }
    }
    QByteArray result = out.join('\n');
    if (!out.isEmpty() && (endsWithBreak || (value && !written)))
        result.append('\n');
    return result;
}

bool KeyFileEdit::isEmpty(const QByteArray& file)
{
    for (const QByteArray& raw : file.split('\n')) {
        const QString trimmed = QString::fromUtf8(raw).trimmed();
        if (!trimmed.isEmpty() && !keyFileHeaderGroup(trimmed))
            return false;
    }
    return true;
}

QString KeyFileEdit::escape(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\\')
            out += u"\\\\";
        else if (c == u'\n')
            out += u"\\n";
        else if (c == u'\t')
            out += u"\\t";
        else if (c == u'\r')
            out += u"\\r";
        else if (c == u' ' && i == 0)
            out += u"\\s";
        else
            out += c;
    }
    // The reader trims the line, so a trailing space would be lost.
    if (out.endsWith(u' ')) {
        out.chop(1);
        out += u"\\s";
    }
    return out;
}

bool KeyFileEdit::isValidKey(const QString& key)
{
    if (key.isEmpty() || key.trimmed() != key)
        return false;
    for (const QChar c : key) {
        if (c == u'=' || c == u'[' || c == u']' || c == u'\n' || c == u'\r')
            return false;
    }
    return true;
}

}  // namespace qv::platform
