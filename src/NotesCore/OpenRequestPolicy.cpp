#include "NotesCore/OpenRequestPolicy.h"

namespace qv::notes::OpenRequestPolicy {

Decision decide(const QString& path, const QList<QString>& open, const QSet<QString>& opening)
{
    if (open.contains(path))
        return Decision::bringToFront;
    if (opening.contains(path))
        return Decision::alreadyOpening;
    return Decision::read;
}

}  // namespace qv::notes::OpenRequestPolicy
