#include "NotesApp/TabAccessoryStack.h"

#include <QHBoxLayout>
#include <QToolButton>

#include "QuorvelleCore/Foundation/L.h"

namespace qv::notesapp {

TabAccessoryStack::TabAccessoryStack(QWidget* liveWriteMarker, QToolButton* leadingCloseButton, QWidget* parent)
    : QWidget(parent), m_marker(liveWriteMarker), m_closeButton(leadingCloseButton)
{
    setObjectName(QStringLiteral("notesTabAccessory"));
    setAccessibleName(
        L::string(liveWriteMarker ? QStringLiteral("notes.tab.liveWrite") : QStringLiteral("notes.tab.close")));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    if (liveWriteMarker)
        layout->addWidget(liveWriteMarker);
    if (leadingCloseButton)
        layout->addWidget(leadingCloseButton);
    // The group hides the tab bar's own close button for a tab whose accessory brings one.
    setProperty("qvOwnsCloseButton", leadingCloseButton != nullptr);
    setFixedSize(sizeHint());
}

}  // namespace qv::notesapp

#include "moc_TabAccessoryStack.cpp"
