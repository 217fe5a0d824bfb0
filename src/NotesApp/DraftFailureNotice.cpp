#include "NotesApp/DraftFailureNotice.h"

#include <algorithm>

#include <QBoxLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

#include "QuorvelleCore/Foundation/L.h"

namespace qv::notesapp {

namespace {
const QString kObjectName = QStringLiteral("notesDraftFailureNotice");
}  // namespace

DraftFailureNotice::DraftFailureNotice(QWidget* parent) : QFrame(parent)
{
    setObjectName(kObjectName);
    const QString title = L::string(QStringLiteral("notes.alert.draftFailed.title"));
    setAccessibleName(title);
    setFrameShape(QFrame::StyledPanel);
    // A notice must never take the keyboard away from the text.
    setFocusPolicy(Qt::NoFocus);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 4, 6, 4);
    m_title = new QLabel(title, this);
    m_title->setObjectName(QStringLiteral("notesDraftFailureTitle"));
    m_title->setAccessibleName(title);
    QFont bold = m_title->font();
    bold.setBold(true);
    m_title->setFont(bold);
    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("notesDraftFailureMessage"));
    m_message->setAccessibleName(title);
    m_message->setWordWrap(true);
    m_message->setTextInteractionFlags(Qt::NoTextInteraction);
    m_dismiss = new QToolButton(this);
    m_dismiss->setObjectName(QStringLiteral("notesDraftFailureDismiss"));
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

DraftFailureNotice* DraftFailureNotice::of(const QWidget* content)
{
    return content ? content->findChild<DraftFailureNotice*>(kObjectName, Qt::FindDirectChildrenOnly) : nullptr;
}

DraftFailureNotice* DraftFailureNotice::showIn(QWidget* content, const QString& message)
{
    DraftFailureNotice* notice = of(content);
    if (!notice) {
        notice = new DraftFailureNotice(content);
        if (auto* rows = qobject_cast<QBoxLayout*>(content->layout()))
            rows->insertWidget(std::max(rows->count() - 1, 0), notice);
    }
    notice->m_message->setText(message);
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
