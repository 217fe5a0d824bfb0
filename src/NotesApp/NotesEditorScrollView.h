#pragma once

#include <QFrame>

namespace qv::notesapp {

class NotesTextView;

/// The frame around the text surface. It draws the drop highlight while a drag with acceptable files is
/// over the editor; the surface fills it, so the surface takes the drops. When the surface's size changes (a bar
/// or notice shown above or below it, the window resized), a caret that was in view stays in view.
class NotesEditorScrollView final : public QFrame {
    Q_OBJECT
public:
    explicit NotesEditorScrollView(QWidget* parent = nullptr);

    bool isFileDropTargeted() const { return m_targeted; }
    void setFileDropTargeted(bool targeted);
    void setDocumentView(NotesTextView* view);
    NotesTextView* documentView() const { return m_view; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void keepCaretInView();

    bool m_targeted = false;
    /// The surface is being resized with its caret in view: brought back into view once the surface has its size.
    bool m_caretWasInView = false;
    NotesTextView* m_view = nullptr;
};

}  // namespace qv::notesapp
