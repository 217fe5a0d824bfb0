#pragma once

#include <QFrame>

namespace qv::notesapp {

class NotesTextView;

/// The frame around the text surface. It draws the drop highlight while a drag with acceptable files is
/// over the editor; the surface fills it, so the surface takes the drops.
class NotesEditorScrollView final : public QFrame {
    Q_OBJECT
public:
    explicit NotesEditorScrollView(QWidget* parent = nullptr);

    bool isFileDropTargeted() const { return m_targeted; }
    void setFileDropTargeted(bool targeted);
    void setDocumentView(NotesTextView* view);
    NotesTextView* documentView() const { return m_view; }

private:
    bool m_targeted = false;
    NotesTextView* m_view = nullptr;
};

}  // namespace qv::notesapp
