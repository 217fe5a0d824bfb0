#include "ExplorerCore/QuickAction.h"

#include <QMimeDatabase>

namespace qv::explorer {

bool QuickAction::accepts(const QList<std::optional<QString>>& types, const Conforms& conforms) const
{
    if (types.isEmpty() || sendFileTypes.isEmpty())
        return false;
    const QString any = QString::fromLatin1(anyItemType);
    if (sendFileTypes.contains(any))
        return true;
    for (const auto& type : types) {
        const QString t = type.value_or(any);
        const bool taken = std::any_of(sendFileTypes.cbegin(), sendFileTypes.cend(), [&](const QString& accepted) {
            return t == accepted || (conforms && conforms(t, accepted));
        });
        if (!taken)
            return false;
    }
    return true;
}

bool QuickAction::mimeConforms(const QString& type, const QString& to)
{
    const QMimeType mime = QMimeDatabase().mimeTypeForName(type);
    return mime.isValid() && mime.inherits(to);
}

}  // namespace qv::explorer
