#pragma once

#include <QList>
#include <QSet>
#include <QString>

namespace qv::notes::OpenRequestPolicy {

enum class Decision { bringToFront, alreadyOpening, read };

/// What to do with a request to open a file: bring its tab forward when a document has it open, ignore it
/// while the same file is being read, else read it. Paths compare exactly as given. On `read` the caller
/// adds the path to `opening` until the read ends.
Decision decide(const QString& path, const QList<QString>& open, const QSet<QString>& opening);

}  // namespace qv::notes::OpenRequestPolicy
