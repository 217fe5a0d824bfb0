#pragma once

#include <functional>

#include <QAccessibleActionInterface>
#include <QAccessibleInterface>
#include <QPointer>
#include <QRect>

class QWidget;

namespace qv {

/// A button (or, with `setRole`, another drawn item) that is drawn by its owner widget rather than being a widget of
/// its own, as accessibility clients see it: named, optionally valued and described, disabled while its owner is gone or `enabled` says no. The callbacks
/// are the owner's and should hold it weakly; the element is registered with Qt's accessibility by the owner, which
/// deletes it with its cache of elements.
class AccessibleButtonElement final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    struct Texts {
        QString name;
        QString value;
        QString help;
    };

    /// `press` runs only while the element is enabled; `screenFrame` gives its rectangle on the screen.
    AccessibleButtonElement(QWidget* owner, Texts texts, std::function<bool()> enabled, std::function<void()> press,
                            std::function<QRect()> screenFrame);

    bool isValid() const override { return true; }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override;
    QList<std::pair<QAccessibleInterface*, QAccessible::Relation>>
    relations(QAccessible::Relation match = QAccessible::AllRelations) const override;
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override;
    QAccessible::Role role() const override { return m_role; }
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    /// Runs the press when enabled; answers whether it did.
    bool performPress();

    /// An element of the owner's that holds this one (a drawn item the button belongs to), its parent for
    /// accessibility clients instead of the owner; a parent gone falls back to the owner.
    void setParentElement(QAccessible::Id parent) { m_parentElement = parent; }
    /// What the element is to accessibility clients when it is no plain button: an item of a list the owner draws,
    /// a cell of a grid.
    void setRole(QAccessible::Role role) { m_role = role; }
    /// States the owner knows and Qt cannot (selectable, selected, focusable, focused), read at every question;
    /// `disabled` stays the element's own.
    void setStates(std::function<QAccessible::State()> states) { m_states = std::move(states); }

private:
    QPointer<QWidget> m_owner;
    QAccessible::Id m_parentElement = 0;
    QAccessible::Role m_role = QAccessible::Button;
    std::function<QAccessible::State()> m_states;
    Texts m_texts;
    std::function<bool()> m_enabled;
    std::function<void()> m_press;
    std::function<QRect()> m_screenFrame;
};

}  // namespace qv
