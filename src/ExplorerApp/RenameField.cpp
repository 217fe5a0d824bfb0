#include "ExplorerApp/RenameField.h"

#include <algorithm>

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QToolTip>

#include "ExplorerCore/NameError.h"
#include "ExplorerCore/NameValidator.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCoreUI/RerurToolTip.h"

namespace qv::explorerapp {

namespace {

/// Where the reason for a refusal goes: beside the field, in the nearest ancestor outside every item view, since
/// assistive technology reads an item view's cells and not the widgets laid over them; without a parent, inside the
/// field, which clips it.
QWidget* refusalHost(QWidget* field, QWidget* parent)
{
    QWidget* host = parent ? parent : field;
    for (QWidget* w = parent; w; w = w->parentWidget()) {
        if (qobject_cast<QAbstractItemView*>(w) && w->parentWidget())
            host = w->parentWidget();
    }
    return host;
}

}  // namespace

RenameField::RenameField(QWidget* parent) : QLineEdit(parent), m_beep([] { QApplication::beep(); })
{
    setObjectName(QStringLiteral("renameField"));
    setAccessibleName(L::string(QStringLiteral("explorer.rename.field")));
    // Made now: a refusal may come while the window is being torn down (the keyboard leaving the field), when no
    // widget may be added to it.
    m_refusal = new QLabel(refusalHost(this, parent));
    // The reason follows the field as the widgets between them move.
    for (QWidget* w = parent; w && w != m_refusal->parentWidget(); w = w->parentWidget())
        w->installEventFilter(this);
    m_refusal->setWordWrap(true);
    m_refusal->setMargin(4);
    m_refusal->setFrameShape(QFrame::Box);
    m_refusal->setForegroundRole(QPalette::ToolTipText);
    m_refusal->setBackgroundRole(QPalette::ToolTipBase);
    m_refusal->setAutoFillBackground(true);
    m_refusal->hide();
}

RenameField::~RenameField()
{
    // The reason lives beside the field, in its parent.
    delete m_refusal.data();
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
    clearRefusal();
    // The row's tooltip would cover the name being edited.
    QToolTip::hideText();
}

void RenameField::abandon()
{
    m_isEditing = false;
    m_isTaken = nullptr;
    m_beep = nullptr;
}

bool RenameField::acceptName()
{
    std::optional<QString> refusal;
    if (const auto error = explorer::NameValidator::validate(text()))
        refusal = explorer::messageKey(*error);
    else if (m_isTaken && m_isTaken(text()))
        refusal = QStringLiteral("explorer.name.error.exists");
    if (refusal) {
        showRefusal(L::string(*refusal));
        if (m_beep)
            m_beep();
        return false;
    }
    clearRefusal();
    return true;
}

void RenameField::showRefusal(const QString& text)
{
    setRerurToolTip(this, text);
    if (!m_refusal)
        return;
    // Named when shown: an owner may rename the field after making it.
    m_refusal->setObjectName(objectName() + QStringLiteral(".refusal"));
    m_refusal->setText(text);
    m_refusal->setAccessibleName(text);
    placeRefusal();
    m_refusal->setVisible(m_refusal->parentWidget() == this || !isHidden());
    m_refusal->raise();
}

void RenameField::clearRefusal()
{
    setRerurToolTip(this, {});
    if (!m_refusal)
        return;
    m_refusal->hide();
    m_refusal->clear();
    m_refusal->setAccessibleName({});
}

void RenameField::placeRefusal()
{
    if (!m_refusal || m_refusal->text().isEmpty())
        return;
    const QWidget* host = m_refusal->parentWidget();
    const bool inside = host == this;
    const QRect field = inside ? rect() : QRect(mapTo(host, QPoint(0, 0)), size());
    // As wide as the text wants, wrapped at the parent's edge.
    const int width = std::clamp(m_refusal->sizeHint().width(), 1, std::max(1, host->width() - field.left()));
    const int wrapped = m_refusal->heightForWidth(width);
    const int height = wrapped > 0 ? wrapped : m_refusal->sizeHint().height();
    // Under the field, or above it when the parent has no room below.
    int top = field.bottom() + 1;
    if (!inside && top + height > host->height() && field.top() - height >= 0)
        top = field.top() - height;
    m_refusal->setGeometry(field.left(), top, width, height);
}

bool RenameField::event(QEvent* event)
{
    // The field's own tooltip is the suite's; the toolkit's request would reach the view below and show the row's.
    if (event->type() == QEvent::ToolTip) {
        event->accept();
        return true;
    }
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

void RenameField::moveEvent(QMoveEvent* event)
{
    QLineEdit::moveEvent(event);
    placeRefusal();
}

void RenameField::resizeEvent(QResizeEvent* event)
{
    QLineEdit::resizeEvent(event);
    placeRefusal();
}

bool RenameField::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Move || event->type() == QEvent::Resize)
        placeRefusal();
    return QLineEdit::eventFilter(watched, event);
}

void RenameField::hideEvent(QHideEvent* event)
{
    QLineEdit::hideEvent(event);
    if (m_refusal && m_refusal->parentWidget() != this)
        m_refusal->hide();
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
        clearRefusal();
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
