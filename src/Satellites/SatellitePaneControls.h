#pragma once

#include <functional>

#include <QString>
#include <QStringList>

#include "QuorvelleCore/Foundation/EnumTable.h"
#include "QuorvelleCore/Foundation/L.h"

class QLabel;
class QLineEdit;
class QWidget;

namespace qv::satellites::SatellitePaneControls {

/// What the document applications' panes add to QuorvelleUI's pane kit: integer fields, steppers and the
/// choice lists of enumerations. Each control carries its identifier as object name and a text as accessible
/// name; callbacks run for the user's own edits only.

/// The text of a key in the interface language.
inline QString text(const char* key)
{
    return L::string(QString::fromLatin1(key));
}

/// An integer field in the current locale's digits and grouping, right-aligned, `width` pixels wide. Return
/// or leaving the field commits: an integer of the locale (its grouping accepted) goes to `committed`, any
/// other text commits nothing and the field shows `value` again.
QLineEdit* integerField(const QString& identifier, const QString& accessibleName, qint64 value, int width,
                        std::function<void(qint64)> committed, QWidget* parent);

/// Two arrow buttons that step `value` by one within `minimum`...`maximum`; each is disabled at its end.
/// `stepped` gets the new value. The buttons are named identifier + ".increment" and ".decrement".
QWidget* stepper(const QString& identifier, const QString& accessibleName, qint64 value, qint64 minimum, qint64 maximum,
                 std::function<void(qint64)> stepped, QWidget* parent);

/// A control with its note directly below, leading-aligned, 2 pixels apart.
QWidget* withNote(QWidget* control, QLabel* note, QWidget* parent);

/// The index of `value` among the enumeration's cases, -1 for none.
template <class E>
int caseIndex(E value)
{
    const auto cases = allCases<E>();
    for (std::size_t i = 0; i < cases.size(); ++i)
        if (cases[i] == value)
            return int(i);
    return -1;
}

/// The texts of `prefix` + raw value for every case, in declaration order.
template <class E>
QStringList caseTitles(const QString& prefix)
{
    QStringList titles;
    for (const E value : allCases<E>())
        titles << L::string(prefix + rawString(value));
    return titles;
}

template <class E>
E caseAt(int index)
{
    return allCases<E>()[std::size_t(index)];
}

}  // namespace qv::satellites::SatellitePaneControls
