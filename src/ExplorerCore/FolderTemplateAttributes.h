#pragma once

#include <optional>

#include <QByteArray>
#include <QString>

#include "QuorvelleCore/Foundation/Expected.h"

namespace qv::explorer {

/// Where a folder's template record lives when the folder can hold it: an extended attribute in production.
/// Thread-safe; failures carry the errno.
class FolderTemplateAttributes {
public:
    virtual ~FolderTemplateAttributes();

    /// The stored bytes, none when the folder holds no record.
    virtual Expected<std::optional<QByteArray>, int> read(const QString& folder) const = 0;
    [[nodiscard]] virtual Expected<void, int> write(const QString& folder, const QByteArray& bytes) const = 0;
    /// Succeeds when no record is left, also when there was none.
    [[nodiscard]] virtual Expected<void, int> remove(const QString& folder) const = 0;

    /// The failures the shared fallback list stands in for: no permission, a read-only volume, no attribute
    /// support.
    static bool fallsBack(int errnoValue);
};

/// The record in the attribute "user.app.quorvelle.folderTemplate", read into at most 64 KiB: a larger value
/// counts as no record.
class XattrFolderTemplateAttributes final : public FolderTemplateAttributes {
public:
    static constexpr char attributeName[] = "user.app.quorvelle.folderTemplate";
    static constexpr qsizetype maximumSize = 64 * 1024;

    Expected<std::optional<QByteArray>, int> read(const QString& folder) const override;
    [[nodiscard]] Expected<void, int> write(const QString& folder, const QByteArray& bytes) const override;
    [[nodiscard]] Expected<void, int> remove(const QString& folder) const override;
};

}  // namespace qv::explorer
