#include "NotesApp/NotesEditorScrollView.h"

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
    m_view = view;
    layout()->addWidget(view);
}

}  // namespace qv::notesapp

#include "moc_NotesEditorScrollView.cpp"
