#include "NotesApp/DraftFailureNotice.h"

#include <algorithm>

#include <QBoxLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

#include "NotesApp/VisibleControls.h"
#include "QuorvelleCore/Foundation/L.h"

namespace qv::notesapp {

namespace {

QString prefix(DraftFailureNotice::Kind kind)
{
    return kind == DraftFailureNotice::Kind::draft ? QStringLiteral("notesDraftFailure")
                                                   : QStringLiteral("notesReopenFailure");
}

}  // namespace

DraftFailureNotice::DraftFailureNotice(QWidget* parent, Kind kind) : QFrame(parent)
{
    const QString name = prefix(kind);
    setObjectName(name + QStringLiteral("Notice"));
    const QString title = L::string(kind == Kind::draft ? QStringLiteral("notes.alert.draftFailed.title")
                                                        : QStringLiteral("notes.reopenFailed.title"));
    setAccessibleName(title);
    setFrameShape(QFrame::StyledPanel);
    // A notice must never take the keyboard away from the text.
    setFocusPolicy(Qt::NoFocus);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 4, 6, 4);
    m_title = new QLabel(title, this);
    m_title->setObjectName(name + QStringLiteral("Title"));
    m_title->setAccessibleName(title);
    QFont bold = m_title->font();
    bold.setBold(true);
    m_title->setFont(bold);
    m_message = new QLabel(this);
    m_message->setObjectName(name + QStringLiteral("Message"));
    m_message->setAccessibleName(title);
    m_message->setWordWrap(true);
    m_message->setTextInteractionFlags(Qt::NoTextInteraction);
    m_dismiss = new QToolButton(this);
    m_dismiss->setObjectName(name + QStringLiteral("Dismiss"));
    const QString ok = L::string(QStringLiteral("notes.alert.ok"));
    m_dismiss->setText(ok);
    m_dismiss->setAccessibleName(ok);
    m_dismiss->setFocusPolicy(Qt::NoFocus);
    m_dismiss->setAutoRaise(true);
    layout->addWidget(m_title);
    layout->addWidget(m_message, 1);
    layout->addWidget(m_dismiss);
    connect(m_dismiss, &QToolButton::clicked, this, &DraftFailureNotice::dismiss);
    hide();
}

DraftFailureNotice* DraftFailureNotice::of(const QWidget* content, Kind kind)
{
    return content ? content->findChild<DraftFailureNotice*>(prefix(kind) + QStringLiteral("Notice"),
                                                             Qt::FindDirectChildrenOnly)
                   : nullptr;
}

DraftFailureNotice* DraftFailureNotice::showIn(QWidget* content, const QString& message, Kind kind)
{
    DraftFailureNotice* notice = of(content, kind);
    if (!notice) {
        notice = new DraftFailureNotice(content, kind);
        if (auto* rows = qobject_cast<QBoxLayout*>(content->layout()))
            rows->insertWidget(std::max(rows->count() - 1, 0), notice);
    }
    // Plain text: a file's name may hold anything, markup included.
    notice->m_message->setTextFormat(Qt::PlainText);
    const QString shown = VisibleControls::drawable(message, notice->m_message->font());
    notice->m_message->setText(shown);
    // A label offers no text to assistive technology: the message is its description.
    notice->m_message->setAccessibleDescription(shown);
    notice->show();
    return notice;
}

QString DraftFailureNotice::message() const
{
    return m_message->text();
}

void DraftFailureNotice::dismiss()
{
    if (isHidden())
        return;
    hide();
    Q_EMIT dismissed();
}

}  // namespace qv::notesapp

#include "moc_DraftFailureNotice.cpp"
