#pragma once

#include <optional>

#include <QDialog>

#include "Snap/EditorError.h"
#include "Snap/EditorState.h"
#include "Snap/Layout.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace qv::snap {

class LayoutEditorCanvas;

/// The sheet in which a custom layout is made: a grid of columns and rows, rectangles of cells painted by dragging
/// across them, a name. It stores nothing and never closes itself: `saved` hands a layout that passed validation
/// to the presenter, `cancelled` (the Cancel button, Escape, closing the window) asks it to end the sheet.
/// Return presses Save.
class LayoutEditorView final : public QDialog {
    Q_OBJECT
public:
    /// `id` is the custom layout being edited, kept on save; none makes a new identifier at each save.
    LayoutEditorView(const EditorState& initial, const QString& name, const std::optional<QString>& id,
                     QWidget* parent = nullptr);

    const EditorState& state() const { return m_state; }
    QString name() const;
    /// The message under the name field, the first that applies: a missing name, a refused paint, then what the
    /// last Save found wrong.
    std::optional<QString> errorMessage() const;
    LayoutEditorCanvas* canvas() const { return m_canvas; }

    /// Validates and, when the layout is complete and named, hands it to `saved`.
    void save();
    /// Asks the presenter to end the sheet; the sheet itself stays until then.
    void reject() override;

Q_SIGNALS:
    void saved(const qv::snap::Layout& layout);
    void cancelled();

private:
    void paint(const Cell& origin, const Cell& target);
    void remove(const Cell& cell);
    void setGridSize(qint64 columns, qint64 rows);
    void copyFrom(const QString& layoutID);
    void render();

    EditorState m_state;
    std::optional<EditorError> m_error;
    bool m_nameMissing = false;
    bool m_paintRejected = false;
    std::optional<QString> m_id;

    QSpinBox* m_columns = nullptr;
    QLabel* m_columnsLabel = nullptr;
    QSpinBox* m_rows = nullptr;
    QLabel* m_rowsLabel = nullptr;
    QComboBox* m_duplicate = nullptr;
    LayoutEditorCanvas* m_canvas = nullptr;
    QLineEdit* m_name = nullptr;
    QLabel* m_message = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_save = nullptr;
};

}  // namespace qv::snap
