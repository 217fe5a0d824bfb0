#pragma once

#include <functional>
#include <optional>

#include <QSet>
#include <QString>

#include "ExplorerCore/NameError.h"
#include "ExplorerCore/NewImageFormat.h"
#include "ExplorerCore/NewItemKind.h"

namespace qv::explorer {

/// The one authority on item names: what a typed name may be, and free numbered names ("photo (2).jpg") within
/// the file-name byte limit. Lengths are UTF-8 bytes; "characters" are grapheme clusters, never split. Names
/// compare exactly, letter case included. Pure and thread-safe.
class NameValidator final {
public:
    NameValidator() = delete;

    static constexpr qsizetype maxNameBytes = 255;
    /// The numbered candidates tried before a random suffix.
    static constexpr int lastNumberedSuffix = 999;

    struct Split {
        QString stem;
        QString ext;
        bool operator==(const Split&) const = default;
    };

    /// The first rule a name breaks: blank only, a "/", a NUL, exactly "." or "..", more than 255 bytes.
    static std::optional<NameError> validate(const QString& name);
    /// At the last "." that is neither the name's first character (a hidden item's dot) nor its last, nor the
    /// first after such a leading dot; otherwise the whole name and no extension.
    static Split splitExtension(const QString& name);
    /// The name with " (suffix)" before its extension, its stem cut by whole characters to fit 255 bytes. When
    /// the suffix and extension leave no room for a stem, they stand alone, cut at the end to the limit.
    static QString candidate(const QString& name, const QString& suffix);
    /// Attempts below 2 give the name itself, attempt n the candidate with n.
    static QString nextCandidate(const QString& name, int attempt);
    /// The name when free, else the first free candidate for 2 ... 999, else the candidate with a new UUID.
    static QString uniqueName(const QString& name, const QSet<QString>& existing);
    /// As above with the random suffix given, for tests.
    static QString uniqueName(const QString& name, const QSet<QString>& existing,
                              const std::function<QString()>& randomSuffix);
    /// The free default name of a new item: the kind's localized name, for an image with the format's extension.
    static QString untitled(NewItemKind kind, const QSet<QString>& existing, NewImageFormat imageFormat,
                            const std::optional<QString>& language = std::nullopt);

    static qsizetype utf8Length(const QString& text);
};

}  // namespace qv::explorer
