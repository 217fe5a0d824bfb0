#include "NotesApp/NotesEditorScrollView.h"

#include <utility>

#include <QEvent>
#include <QTimer>
#include <QVBoxLayout>

#include "NotesApp/NotesTextView.h"

namespace qv::notesapp {

NotesEditorScrollView::NotesEditorScrollView(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("notesEditorScrollView"));
    setFrameShape(QFrame::NoFrame);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

void NotesEditorScrollView::setFileDropTargeted(bool targeted)
{
    if (m_targeted == targeted)
        return;
    m_targeted = targeted;
    // The highlight: a 4-point border in the accent colour while acceptable files hover.
    setStyleSheet(targeted ? QStringLiteral("#notesEditorScrollView { border: 4px solid palette(highlight); }")
                           : QString());
    layout()->setContentsMargins(targeted ? 4 : 0, targeted ? 4 : 0, targeted ? 4 : 0, targeted ? 4 : 0);
}

void NotesEditorScrollView::setDocumentView(NotesTextView* view)
{
    if (m_view)
        m_view->removeEventFilter(this);
    m_view = view;
    layout()->addWidget(view);
    view->installEventFilter(this);
}

bool NotesEditorScrollView::eventFilter(QObject* watched, QEvent* event)
{
    // Seen before the surface takes its new size: whether the caret is in view is still measured on the old one.
    if (watched == m_view && event->type() == QEvent::Resize && m_view->isVisible() && !m_caretWasInView) {
        const long caret = m_view->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS);
        const long x = m_view->SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0UL, caret);
        const long y = m_view->SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0UL, caret);
        const long line = m_view->SendScintilla(QsciScintillaBase::SCI_TEXTHEIGHT, 0UL, 0L);
        const QWidget* shown = m_view->viewport();
        if (x >= 0 && x < shown->width() && y >= 0 && y + line <= shown->height()) {
            m_caretWasInView = true;
            // The frame's layout gives the surface its size before the frame's own resize; a surface resized
            // alone (the drop highlight's border) is seen to a turn later.
            QTimer::singleShot(0, this, &NotesEditorScrollView::keepCaretInView);
        }
    }
    return QFrame::eventFilter(watched, event);
}

void NotesEditorScrollView::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    keepCaretInView();
}

void NotesEditorScrollView::keepCaretInView()
{
    if (std::exchange(m_caretWasInView, false) && m_view)
        m_view->keepCaretInViewWhileWrapping(NotesTextView::kCaretSettlePaints);
}

}  // namespace qv::notesapp

#include "moc_NotesEditorScrollView.cpp"
