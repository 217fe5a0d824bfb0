#pragma once

#include <compare>
#include <optional>

#include <QString>
#include <QUuid>

#include "QuorvelleCore/Foundation/Time.h"

namespace qv::notes {

/// One kept draft as the agent's pane lists it: a closed tab's, or one whose file went missing.
class RetainedDraft final {
public:
    QUuid id;
    /// The file's name or the text's first line (DraftRecord::listingName).
    std::optional<QString> name;
    /// When the tab closed, else since when the file is missing.
    WallClock::time_point since;

    /// Orders drafts of the same `since`: tab order, then last update, then the id's text.
    struct TieBreaker {
        qint64 tabOrder = 0;
        WallClock::time_point updatedAt;
        QString id;
        std::weak_ordering operator<=>(const TieBreaker&) const = default;
        bool operator==(const TieBreaker&) const = default;
    };

    RetainedDraft(QUuid id, std::optional<QString> name, WallClock::time_point since, TieBreaker tieBreaker)
        : id(id), name(std::move(name)), since(since), m_tieBreaker(std::move(tieBreaker))
    {
    }

    const TieBreaker& tieBreaker() const { return m_tieBreaker; }
    bool operator==(const RetainedDraft&) const = default;

private:
    TieBreaker m_tieBreaker;
};

}  // namespace qv::notes
