#pragma once

#include <QString>
#include <QStringList>

namespace qv::ui::FileNameField {

/// The names a file dialog's name field holds. Several names are each written in double quotes (`"a.txt" "b c.txt"`),
/// a quote or a backslash inside one after a backslash (`"say \"hi\".txt"`); any other text, quotes and all, is one
/// name as it stands, so that `say "hi".txt` names that file. Empty quotes name nothing.
QStringList names(const QString& text);

/// The field's text for `names`: a single name as it is, several each quoted as `names` reads them.
QString text(const QStringList& names);

}  // namespace qv::ui::FileNameField
