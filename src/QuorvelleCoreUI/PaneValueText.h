#pragma once

#include <functional>

#include <QLocale>
#include <QString>

namespace qv::PaneValueText {

using Lookup = std::function<QString(const QString& key)>;

/// A count as text, in the form the language's plural rules choose: prefix + ".value.one" (or another form the
/// language needs) when the table has it, else prefix + ".value"; the count, written in `L::locale()`, in place
/// of its "%1". A text without "%1" is shown verbatim.
QString text(const QString& prefix, qint64 count);
/// The same over another lookup and locale.
QString text(const QString& prefix, qint64 count, const Lookup& lookup, const QLocale& locale);

}  // namespace qv::PaneValueText
