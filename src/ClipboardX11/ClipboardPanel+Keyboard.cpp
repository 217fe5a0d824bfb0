#include "ClipboardX11/ClipboardPanel.h"

#include <algorithm>

#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>

#include "Clipboard/PanelFilter.h"
#include "ClipboardX11/ClipboardListModel.h"
#include "ClipboardX11/ClipboardListView.h"
#include "QuorvelleCore/Foundation/Log.h"
#include "QuorvelleCore/Keys/KeyCode.h"
#include "QuorvelleUI/OwnPresses.h"

namespace qv::clipboard {

// MARK: keyboard

bool ClipboardPanel::handleKeyDown(const QKeyEvent& event)
{
    const std::optional<KeyCode> key = keyCodeFromX11Keycode(event.nativeScanCode());
    if (!key)
        return false;
    const ModifierCombo modifiers = ModifierCombo::fromQt(event.modifiers());
    if (m_hotkey && m_hotkey->key == *key && m_hotkey->modifiers == modifiers) {
        Q_EMIT hotkeyPressed();
        return true;
    }
    const bool none = modifiers.isEmpty();
    if (*key == KeyCode::escape && none) {
        const bool clears = !m_field->text().isEmpty() || m_kindFilter.has_value()
                            || m_list->selectionModel()->selectedRows().size() > 1;
        if (clears) {
            m_kindFilter.reset();
            {
                const QSignalBlocker blocker(m_field);
                m_field->clear();
            }
            applyFilter();
        } else {
            dismiss();
        }
        return true;
    }
    if (*key == KeyCode::enter && modifiers == ModifierCombo::shift) {
        choose(selectedItem(), true);
        return true;
    }
    if (*key == KeyCode::p && modifiers == ModifierCombo::command) {
        if (const auto item = selectedItem())
            Q_EMIT togglePinRequested(item->id());
        return true;
    }
    if (!none)
        return false;
    if (m_field->text().isEmpty()) {
        if (const auto index = PanelFilter::shortcutIndex(*key); index && *index < m_model->rowCount()) {
            choose(m_model->items().at(*index), false);
            return true;
        }
    }
    return false;
}

bool ClipboardPanel::handleFieldCommand(const QKeyEvent& event)
{
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    switch (event.key()) {
    case Qt::Key_Up:
        moveSelection(-1);
        return true;
    case Qt::Key_Down:
        moveSelection(1);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (modifiers != Qt::NoModifier)
            return false;
        choose(selectedItem(), false);
        return true;
    case Qt::Key_Escape:
        dismiss();
        return true;
    case Qt::Key_Backspace:
        if (!m_field->text().isEmpty())
            return false;
        if (const auto row = selectedRow()) {
            m_pendingRow = *row;
            Q_EMIT removeRequested(m_model->items().at(*row).id());
        }
        return true;
    default:
        return false;
    }
}

bool ClipboardPanel::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        // The grab sends every key to the field; a key it leaves travels up its parents and is not mapped twice.
        if (watched != m_field)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (handleKeyDown(*key))
            return true;
        return handleFieldCommand(*key);
    }
    case QEvent::MouseButtonPress:
        if (isVisible() && !m_holdsKeyboard && m_monitoring)
            takeKeyboard(1);
        return false;
    case QEvent::MouseMove:
        if (watched == m_list->viewport())
            updateRowToolTip(static_cast<QMouseEvent*>(event)->position().toPoint());
        return false;
    case QEvent::Leave:
        if (watched == m_list->viewport())
            updateRowToolTip(QPoint(-1, -1));
        return false;
    default:
        return false;
    }
}

// MARK: the keyboard grab and presses elsewhere

void ClipboardPanel::installMonitor()
{
    if (!m_monitoring) {
        m_monitoring = true;
        // The judge of the process's own presses sees every press Qt delivers from now on.
        ui::OwnPresses::shared();
        if (m_env.observePresses)
            m_pressSubscription =
                m_env.observePresses([self = QPointer(this)](QPointF position, SteadyClock::time_point readAt) {
                    if (self)
                        self->onPressAnywhere(position, readAt);
                });
    }
    takeKeyboard(1);
}

void ClipboardPanel::removeMonitor()
{
    m_monitoring = false;
    m_pressSubscription.reset();
    if (m_holdsKeyboard && m_env.releaseKeyboard)
        m_env.releaseKeyboard(m_field);
    m_holdsKeyboard = false;
}

void ClipboardPanel::takeKeyboard(int attempt)
{
    if (m_holdsKeyboard || !m_monitoring || !m_env.grabKeyboard)
        return;
    if (m_env.grabKeyboard(m_field)) {
        m_holdsKeyboard = true;
        Q_EMIT keyboardTaken();
        return;
    }
    if (attempt < std::max(1, m_env.grabAttempts)) {
        QTimer::singleShot(m_env.grabRetryDelay, this, [this, attempt, showing = m_showing] {
            if (showing == m_showing)
                takeKeyboard(attempt + 1);
        });
        return;
    }
    if (!std::exchange(m_loggedGrabFailure, true))
        qCInfo(lcClipboard) << "the history panel shows without keys: another client holds the keyboard";
}

void ClipboardPanel::onPressAnywhere(QPointF globalPosition, SteadyClock::time_point readAt)
{
    // A press on the panel, or on its row menu where the menu reaches past it (an entry chosen there; the menu may be
    // gone by the time the press is told), stays with the panel.
    if (!isVisible() || frameGeometry().contains(globalPosition.toPoint())
        || ui::OwnPresses::shared().isOwn(globalPosition, readAt, this))
        return;
    // The user went back to another window: it gets the keys, the panel stays shown.
    if (m_holdsKeyboard && m_env.releaseKeyboard)
        m_env.releaseKeyboard(m_field);
    m_holdsKeyboard = false;
}

}  // namespace qv::clipboard
