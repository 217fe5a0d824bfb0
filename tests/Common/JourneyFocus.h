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

    /// The objects Tab (or `key`) passes through, from the one after where the keyboard stands until the first of
    /// them comes round again; they are listed once each. Empty when the keyboard got stuck or `limit` presses never
    /// came round.
    QList<Accessible> walk(int limit, const QString& key = QStringLiteral("Tab"))
    {
        QList<Accessible> passed;
        const Accessible again = stepUntil(
            key, [&](const Accessible& object) { return passed.size() > 1 && object == passed.constFirst(); }, limit,
            &passed);
        if (again.isNull())
            return {};
        passed.removeLast();
        return passed;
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
