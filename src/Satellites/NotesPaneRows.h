#pragma once

#include <functional>

#include <QComboBox>
#include <QString>
#include <QStringList>

#include "QuorvelleCore/Foundation/EnumTable.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleUI/PaneControls.h"

class QFormLayout;
class QWidget;

namespace qv::satellites {

/// The rows the text editor's page repeats: a labelled field, a control with its note under it, a value text
/// beside a stepper, and a picker over an enumeration's cases. Every widget carries its identifier and a name.
namespace NotesPaneRows {

/// A form row whose label is the text of `key` (object name `key` + ".label"), naming `field` for assistive tools.
void labelled(QFormLayout& form, const QString& key, QWidget* field);
/// `control` with the note of `noteKey` under it, 2 points apart, leading edges aligned.
QWidget* withNote(QWidget* control, const QString& noteKey, QWidget* parent);
/// The value text (`key` + ".value" as object name), then a stepper (`key` + ".stepper") over `value` within
/// `minimum`...`maximum`, step 1; `stepped` gets the value after a click.
QWidget* steppedValue(const QString& key, const QString& valueText, double value, double minimum, double maximum,
                      std::function<void(double)> stepped, QWidget* parent);

/// A picker over every case of `E` in declaration order, each titled by `prefix` + its raw value; `chosen` (may be
/// empty) gets a case the user picked that differs from the one shown.
template <class E>
QComboBox* casePicker(const QString& key, const QString& prefix, E current, std::function<void(E)> chosen,
                      QWidget* parent)
{
    QStringList titles;
    int index = -1;
    int at = 0;
    for (const E value : allCases<E>()) {
        titles << L::string(prefix + rawString(value));
        if (value == current)
            index = at;
        ++at;
    }
    return ui::PaneControls::picker(
        key, L::string(key), titles, index,
        [chosen = std::move(chosen)](int picked) {
            const auto cases = allCases<E>();
            if (chosen && picked >= 0 && std::size_t(picked) < cases.size())
                chosen(cases[std::size_t(picked)]);
        },
        parent);
}

}  // namespace NotesPaneRows

}  // namespace qv::satellites
