#pragma once

#include <functional>

#include <QAccessibleActionInterface>
#include <QAccessibleInterface>
#include <QPointer>
#include <QRect>

class QWidget;

namespace qv::paintapp {

/// One swatch of the ribbon's palette as accessibility clients see it: a button named by its number, valued by its
/// colour. It asks the palette whether it is enabled, so it follows the group without being rebuilt.
class PaletteSwatchElement final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    PaletteSwatchElement(QWidget* palette, QString label, QString value, std::function<bool()> enabled,
                         std::function<void()> press, std::function<QRect()> screenFrame);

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

    /// Runs the press when enabled and the palette still exists; answers whether it did.
    bool performPress();

private:
    QPointer<QWidget> m_palette;
    QString m_label;
    QString m_value;
    std::function<bool()> m_enabled;
    std::function<void()> m_press;
    std::function<QRect()> m_screenFrame;
};

}  // namespace qv::paintapp
