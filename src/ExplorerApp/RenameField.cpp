#include "ExplorerApp/RenameField.h"

#include <QApplication>
#include <QKeyEvent>

#include "ExplorerCore/NameError.h"
#include "ExplorerCore/NameValidator.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCoreUI/RerurToolTip.h"

namespace qv::explorerapp {

RenameField::RenameField(QWidget* parent) : QLineEdit(parent), m_beep([] { QApplication::beep(); })
{
    setObjectName(QStringLiteral("renameField"));
    setAccessibleName(L::string(QStringLiteral("explorer.rename.field")));
}

qsizetype RenameField::stemLength(const QString& name, bool isFolder)
{
    if (isFolder)
        return name.size();
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot > 0 ? dot : name.size();
}

void RenameField::beginEditing(const QString& name, bool isFolder)
{
    m_isEditing = true;
    setReadOnly(false);
    setText(name);
    setSelection(0, int(stemLength(name, isFolder)));
    setRerurToolTip(this, {});
}

bool RenameField::acceptName()
{
    std::optional<QString> refusal;
    if (const auto error = explorer::NameValidator::validate(text()))
        refusal = explorer::messageKey(*error);
    else if (m_isTaken && m_isTaken(text()))
        refusal = QStringLiteral("explorer.name.error.exists");
    if (refusal) {
        setRerurToolTip(this, L::string(*refusal));
        if (m_beep)
            m_beep();
        return false;
    }
    setRerurToolTip(this, {});
    return true;
}

bool RenameField::event(QEvent* event)
{
    // Keys bound to menu items type while a name is edited; Control and Meta combinations stay shortcuts.
    if (event->type() == QEvent::ShortcutOverride && m_isEditing && !isReadOnly()) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (!(key->modifiers() & (Qt::ControlModifier | Qt::MetaModifier))) {
            event->accept();
            return true;
        }
    }
    return QLineEdit::event(event);
}

void RenameField::keyPressEvent(QKeyEvent* event)
{
    if (m_isEditing && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        finish(false);
        return;
    }
    if (m_isEditing && event->key() == Qt::Key_Escape) {
        finish(true);
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void RenameField::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    // A popup of the field itself (its context menu) is not the end of the edit.
    if (m_isEditing && event->reason() != Qt::PopupFocusReason)
        finish(false);
}

void RenameField::finish(bool cancel)
{
    if (cancel) {
        m_isEditing = false;
        setRerurToolTip(this, {});
        Q_EMIT cancelled();
        return;
    }
    if (!acceptName())
        return;
    m_isEditing = false;
    Q_EMIT committed(text());
}

}  // namespace qv::explorerapp

#include "moc_RenameField.cpp"
