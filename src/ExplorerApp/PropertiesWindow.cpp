#include "ExplorerApp/PropertiesWindow.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWindow>

namespace qv::explorerapp {

PropertiesWindow::PropertiesWindow(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("explorer.properties.window"));
    // Closed windows stay: the controller keeps its window until the browse window lets it go.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);
}

bool PropertiesWindow::isCloseKeyEquivalent(const QKeyEvent& event)
{
    if (event.type() != QEvent::KeyPress && event.type() != QEvent::ShortcutOverride)
        return false;
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    return modifiers == Qt::MetaModifier && event.key() == Qt::Key_W;
}

bool PropertiesWindow::event(QEvent* event)
{
    // Claimed before any shortcut of a child can take it.
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (isCloseKeyEquivalent(*key) || key->key() == Qt::Key_Escape) {
            event->accept();
            return true;
        }
    }
    return QWidget::event(event);
}

void PropertiesWindow::keyPressEvent(QKeyEvent* event)
{
    if (isCloseKeyEquivalent(*event)) {
        close();
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Escape && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        cancelOperation();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void PropertiesWindow::cancelOperation()
{
    QWidget* focus = focusWidget();
    if (auto* field = qobject_cast<QLineEdit*>(focus); field && !field->isReadOnly()) {
        // The edit ends and the window stays.
        field->clearFocus();
        return;
    }
    if (auto* text = qobject_cast<QTextEdit*>(focus); text && !text->isReadOnly())
        return;
    if (auto* text = qobject_cast<QPlainTextEdit*>(focus); text && !text->isReadOnly())
        return;
    close();
}

void PropertiesWindow::showEvent(QShowEvent* event)
{
    // The platform window exists from the first showing on.
    if (!m_followsScreen && windowHandle()) {
        m_followsScreen = true;
        connect(windowHandle(), &QWindow::screenChanged, this, &PropertiesWindow::screenChanged);
    }
    QWidget::showEvent(event);
}

void PropertiesWindow::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange && onLanguageChange)
        onLanguageChange();
}

void PropertiesWindow::closeEvent(QCloseEvent* event)
{
    if (onClosing)
        onClosing();
    QWidget::closeEvent(event);
}

}  // namespace qv::explorerapp

#include "moc_PropertiesWindow.cpp"
