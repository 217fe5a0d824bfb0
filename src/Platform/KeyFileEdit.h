#pragma once

#include <optional>

#include <QByteArray>
#include <QString>

namespace qv::platform {

/// The suite's one editor of key files of the Desktop Entry specification (`mimeapps.list`, a folder's
/// `.directory`), beside `DesktopEntry`, which reads them. An edit changes one key of one group and keeps every
/// other line as it stands: other groups, other keys, comments, blank lines, their order and their bytes.
class KeyFileEdit final {
public:
    KeyFileEdit() = delete;

    /// The file with `key` of `group` set to `value` (written as it is: escape it first), or removed for none.
    /// The first line of the key in the group takes the value and later ones go, so no older line can win over
    /// it when the file is read again (the reader keeps a key's last value, a group met twice included). A key
    /// the group lacks is added after the group's last line that is not blank; a missing group is added at the
    /// end. Lines are compared as the reader trims them.
    static QByteArray setValue(const QByteArray& file, const QString& group, const QString& key,
                               const std::optional<QString>& value);
    /// Whether the file holds nothing a reader would keep or a person wrote: no key, no comment, only blank
    /// lines and group headers.
    static bool isEmpty(const QByteArray& file);
    /// A text as a string value: the escapes the reader resolves (\\, \n, \t, \r) written out, a leading space
    /// as \s.
    static QString escape(const QString& text);
    /// Whether a text can be a key: not empty, without "=", "[", "]", a line break or a leading or trailing space.
    static bool isValidKey(const QString& key);
};

}  // namespace qv::platform
