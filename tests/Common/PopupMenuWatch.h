#pragma once

#include <QObject>
#include <QStringList>

#include "Common/Journey.h"

namespace qv::test {

/// The popup menus a program shows outside its menu bar (a listing's or a tile's context menu): such a menu is no
/// child of the application on the bus, and is found through the events it sends as it shows. Records from its
/// making on; make it before the menu opens.
class PopupMenuWatch {
public:
    explicit PopupMenuWatch(Journey& journey) : m_journey(journey)
    {
        QObject::connect(&journey.accessibility(), &AccessibilityBus::event, &m_recording,
                         [this](const QString&, const QString& path) {
                             if (!m_paths.contains(path))
                                 m_paths.append(path);
                         });
    }
    PopupMenuWatch(const PopupMenuWatch&) = delete;
    PopupMenuWatch& operator=(const PopupMenuWatch&) = delete;

    /// The popup menu that showed last among the objects recorded, or null.
    Accessible shown() const
    {
        for (auto path = m_paths.crbegin(); path != m_paths.crend(); ++path) {
            Accessible object(m_journey.accessibility().connection(), m_journey.application().service(), *path);
            for (int depth = 0; object && depth < 4; ++depth, object = object.parent())
                if (object.role() == QStringLiteral("popup menu") && object.has(AccessibleState::showing))
                    return object;
        }
        return {};
    }

private:
    Journey& m_journey;
    QStringList m_paths;
    // Last, so gone first: the journey still sends events at its end.
    QObject m_recording;
};

}  // namespace qv::test
