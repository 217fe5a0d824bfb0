#pragma once

// Where the keyboard is, as the accessibility bus tells it: the objects whose focus events came, read again at each
// question. An item view's rename field and a drawn widget's elements (a palette's swatches) are reached only this
// way: Qt's bridge lists an item view's cells, not the widgets laid over them, and a drawn element is no widget.

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include "Common/Journey.h"

namespace qv::test {

class FocusedObjects final {
public:
    explicit FocusedObjects(Journey& journey) : m_journey(journey)
    {
        QObject::connect(&journey.accessibility(), &AccessibilityBus::event, &m_context,
                         [this](const QString& kind, const QString& path) {
                             if (!kind.contains(QStringLiteral("focus"), Qt::CaseInsensitive))
                                 return;
                             // The latest last: the one that has the keyboard is looked for first.
                             m_paths.removeAll(path);
                             m_paths.append(path);
                             m_told.insert(path, ++m_events);
                         });
    }

    /// The object that has the keyboard now and matches, once there is one; null after the journey's bound.
    Accessible waitFor(FunctionRef<bool(const Accessible&)> matches)
    {
        Accessible found;
        (void)m_journey.waitFor([&] {
            found = focusedNow(matches);
            return !found.isNull();
        });
        return found;
    }

    /// The object that has the keyboard now and matches, of those the bus told of after its `since`-th focus event;
    /// null when none.
    Accessible focusedNow(FunctionRef<bool(const Accessible&)> matches, quint64 since = 0) const
    {
        for (auto path = m_paths.crbegin(); path != m_paths.crend(); ++path) {
            if (m_told.value(*path) <= since)
                continue;
            const Accessible object(m_journey.accessibility().connection(), m_journey.application().service(), *path);
            if (object.has(AccessibleState::focused) && matches(object))
                return object;
        }
        return {};
    }

    /// How many focus events the bus told so far: a `since` for `focusedNow`.
    quint64 told() const { return m_events; }

    /// Presses `key` ("Tab", "shift+Tab", "Right") until the object that has the keyboard matches, each press waited
    /// on until the bus told of another object taking the keyboard (a container keeps reading focused while an
    /// element it draws has the keyboard, so what read focused before the press does not count); null when `limit` presses never reach one, or a press moved the
    /// keyboard to nothing the bus names. Every object passed goes to `passed`, in order.
    Accessible stepUntil(const QString& key, FunctionRef<bool(const Accessible&)> matches, int limit,
                         QList<Accessible>* passed = nullptr)
    {
        Accessible at = focusedNow([](const Accessible&) { return true; });
        for (int press = 0; press < limit; ++press) {
            if (!m_journey.display().keys(key))
                return {};
            const Accessible was = at;
            const quint64 since = m_events;
            (void)m_journey.waitFor([&] {
                at = focusedNow([&](const Accessible& object) { return !(object == was); }, since);
                return !at.isNull();
            });
            if (at.isNull())
                return {};
            if (passed)
                passed->append(at);
            if (matches(at))
                return at;
        }
        return {};
    }

    /// A window walked round by Tab alone.
    struct Round {
        /// The stops of the round in order, from the one that came round; empty when the walk never came round.
        QList<Accessible> stops;
        /// The names of the stops, among those `marked` chose, that looked the same with the keyboard as without it.
        QStringList unmarked;
        /// Why the walk stopped short; empty when it came round.
        QString problem;
    };

    /// Presses Tab until a stop comes round again, at most `limit` times, then goes round once more to look
    /// at each stop that `marked` chooses: its look is taken while the keyboard stands before it, and must change
    /// once Tab brought the keyboard to it (a ring, a tint), waited on through the window's repaints.
    Round walkRound(int limit, FunctionRef<bool(const Accessible&)> marked)
    {
        Round round;
        const auto tab = [&]() -> Accessible {
            const Accessible at = stepUntil(
                QStringLiteral("Tab"), [](const Accessible&) { return true; }, 1);
            if (at.isNull())
                round.problem = QStringLiteral("the keyboard went where the bus names nothing after %1 stops")
                                    .arg(round.stops.size());
            return at;
        };
        for (int press = 0;; ++press) {
            if (press == limit) {
                round.problem = QStringLiteral("Tab never came round in %1 presses").arg(limit);
                return round;
            }
            const Accessible at = tab();
            if (at.isNull())
                return round;
            // Come round: the walk began off the round (a row of a view that had the keyboard before the view did)
            // when the stop that came again is not the first.
            if (const qsizetype again = round.stops.indexOf(at); again >= 0) {
                round.stops = round.stops.mid(again);
                break;
            }
            round.stops.append(at);
        }
        // The second round: the look of every stop is taken before each press, since a stop's place may move (a
        // page scrolled to the keyboard) and the keyboard may pass the stops in another order (a row enabled since).
        QList<Accessible> looked;
        for (const Accessible& stop : std::as_const(round.stops))
            if (marked(stop))
                looked.append(stop);
        QList<Accessible> seen;
        for (qsizetype press = 0; press < round.stops.size(); ++press) {
            QList<std::pair<QRect, QList<quint32>>> without;
            for (const Accessible& stop : std::as_const(looked)) {
                const QRect place = stop.extents();
                without.append({place, m_journey.display().pixels(place)});
            }
            const Accessible at = tab();
            if (at.isNull())
                return round;
            const qsizetype index = looked.indexOf(at);
            if (index < 0 || seen.contains(at))
                continue;
            seen.append(at);
            auto [place, look] = without[index];
            if (at.extents() != place) {
                // Moved as the keyboard came (scrolled into view): looked at again from the stop before it.
                if (stepUntil(
                        QStringLiteral("shift+Tab"), [](const Accessible&) { return true; }, 1)
                        .isNull()) {
                    round.problem = at.name() + QStringLiteral(": Shift+Tab went where the bus names nothing");
                    return round;
                }
                place = at.extents();
                look = m_journey.display().pixels(place);
                if (!(tab() == at)) {
                    round.problem = at.name() + QStringLiteral(": Tab after Shift+Tab went elsewhere");
                    return round;
                }
            }
            if (!m_journey.waitFor([&] { return m_journey.display().pixels(place) != look; }))
                round.unmarked.append(at.name());
        }
        return round;
    }

private:
    Journey& m_journey;
    QObject m_context;
    QStringList m_paths;
    /// The number of each path's latest focus event.
    QHash<QString, quint64> m_told;
    quint64 m_events = 0;
};

}  // namespace qv::test
