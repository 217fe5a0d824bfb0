#pragma once

#include <optional>

#include <QWidget>

#include "NotesCore/CursorPosition.h"
#include "NotesCore/LineEnding.h"
#include "NotesCore/TextEncoding.h"

class QComboBox;
class QLabel;
class QToolButton;

namespace qv::notesapp {

/// The strip at the bottom of an editor window: position, selection, characters and words on the left,
/// the encoding, line ending and zoom menus on the right. A choice is only reported; the owner changes the
/// document and sets the snapshot again.
class StatusBarView final : public QWidget {
    Q_OBJECT
public:
    struct Snapshot {
        notes::CursorPosition position;
        qsizetype selection = 0;
        qsizetype characters = 0;
        qsizetype words = 0;
        notes::TextEncoding encoding = notes::TextEncoding::utf8;
        notes::LineEnding lineEnding = notes::LineEnding::lf;
        int zoom = 100;
        bool operator==(const Snapshot&) const = default;
    };

    explicit StatusBarView(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    void rebuildMenus();
    /// Shows the values; an unchanged snapshot sets nothing.
    void setSnapshot(const Snapshot& snapshot);
    std::optional<Snapshot> shown() const { return m_shown; }
    /// How many times the summary text was set; unchanged values do not set it.
    int labelUpdates() const { return m_labelUpdates; }

    void encodingPicked(int index);
    void lineEndingPicked(int index);
    /// `value` is a percent (int) or the string "actualSize".
    void zoomPicked(const QVariant& value);

Q_SIGNALS:
    void encodingChosen(qv::notes::TextEncoding encoding);
    void lineEndingChosen(qv::notes::LineEnding lineEnding);
    void zoomChosen(int percent);

private:
    void build();
    static void select(const QString& rawValue, QComboBox* button);

    QLabel* m_positionLabel = nullptr;
    QToolButton* m_zoomButton = nullptr;
    QComboBox* m_encodingButton = nullptr;
    QComboBox* m_lineEndingButton = nullptr;
    std::optional<Snapshot> m_shown;
    int m_labelUpdates = 0;
    bool m_selecting = false;
};

}  // namespace qv::notesapp
