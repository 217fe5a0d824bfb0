#pragma once

#include <QString>
#include <QStringView>

#include "NotesCore/FindOptions.h"
#include "NotesCore/FindPanelMode.h"
#include "NotesCore/FindPanelStatus.h"

namespace qv::notes {

/// The state of one find bar. The mode changes only through the three requests.
class FindPanelState final {
public:
    static constexpr qsizetype matchCountCap = 999;

    QString query;
    QString replacement;
    FindOptions options;

    FindPanelState() = default;
    FindPanelState(QString query, QString replacement, FindOptions options, FindPanelMode mode);

    FindPanelMode mode() const { return m_mode; }
    /// Shows the find bar; a bar already showing replacement keeps it.
    void requestFind();
    void requestReplace();
    void dismiss();
    bool isVisible() const { return m_mode != FindPanelMode::hidden; }
    bool showsReplacement() const { return m_mode == FindPanelMode::replace; }

    /// Walks the text once, stopping at the 1000th match. Selection in UTF-16 units.
    FindPanelStatus status(QStringView text, qsizetype selectionUTF16, qsizetype length) const;

    bool operator==(const FindPanelState&) const = default;

private:
    FindPanelMode m_mode = FindPanelMode::hidden;
};

}  // namespace qv::notes
