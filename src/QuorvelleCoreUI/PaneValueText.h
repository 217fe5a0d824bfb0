#pragma once

#include <functional>

#include <QString>

namespace qv::PaneValueText {

using Lookup = std::function<QString(const QString& key)>;

/// A count as text: for 1, the text of prefix + ".value.one" verbatim when the table has it; otherwise the
/// text of prefix + ".value" with the count in place of its "%1".
QString text(const QString& prefix, qint64 count);
/// The same over another lookup (by default `L::string`).
QString text(const QString& prefix, qint64 count, const Lookup& lookup);

}  // namespace qv::PaneValueText
