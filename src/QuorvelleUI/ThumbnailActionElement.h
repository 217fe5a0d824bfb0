#pragma once

#include <functional>

#include <QAccessibleActionInterface>
#include <QAccessibleInterface>
#include <QPointer>
#include <QRect>

class QWidget;

namespace qv::ui {

/// One hover button of a thumbnail grid as accessibility clients see it: a button named after its action, with
/// the cell's title as description, disabled when the window does not allow the action. Its callbacks hold the
/// grid weakly. It is registered with Qt's accessibility and lives as long as the grid's cache of elements.
class ThumbnailActionElement final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    struct Description {
        QString label;
        QString help;
        bool enabled = false;
    };

    /// `press` runs only while the element is enabled; `screenFrame` gives its rectangle on the screen.
    ThumbnailActionElement(QWidget* parent, Description description, std::function<void()> press,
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
    QAccessible::Role role() const override { return QAccessible::Button; }
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    /// Calls `press` when enabled; answers whether it did.
    bool performPress();

private:
    QPointer<QWidget> m_parent;
    Description m_description;
    std::function<void()> m_press;
    std::function<QRect()> m_screenFrame;
};

}  // namespace qv::ui
