#pragma once

#include <functional>
#include <utility>

#include <QList>
#include <QString>

class QAction;
class QObject;

namespace qv {

namespace detail {
/// The item with a submenu of `titles`, the one at `current` (if any) marked; `choose` gets the index of
/// any other option chosen.
QAction* makeChoiceItem(const QString& title, const QList<QString>& titles, qsizetype current,
                        std::function<void(qsizetype)> choose, QObject* parent);
}  // namespace detail

/// A menu entry titled `title` with a submenu holding one entry per option, in order, the one whose value
/// equals `current` marked. Choosing the marked option does nothing; choosing another calls `choose` with its
/// value. `current` is captured now: rebuild the item whenever the menu is rebuilt.
template <class T>
QAction* choiceMenuItem(const QString& title, const T& current, const QList<std::pair<T, QString>>& options,
                        std::function<void(const T&)> choose, QObject* parent = nullptr)
{
    QList<QString> titles;
    qsizetype marked = -1;
    for (qsizetype i = 0; i < options.size(); ++i) {
        titles.append(options[i].second);
        if (marked < 0 && options[i].first == current)
            marked = i;
    }
    QList<T> values;
    for (const auto& option : options)
        values.append(option.first);
    return detail::makeChoiceItem(
        title, titles, marked,
        [values = std::move(values), choose = std::move(choose)](qsizetype i) { choose(values[i]); }, parent);
}

}  // namespace qv
