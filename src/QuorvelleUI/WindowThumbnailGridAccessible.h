#pragma once

#include <QAccessibleActionInterface>
#include <QAccessibleWidget>
#include <QPointer>

namespace qv::ui {

class WindowThumbnailGrid;

/// The grid as accessibility clients see it: a list whose items are its cells (`WindowThumbnailTileAccessible`).
class WindowThumbnailGridAccessible final : public QAccessibleWidget {
public:
    explicit WindowThumbnailGridAccessible(WindowThumbnailGrid* grid);

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* focusChild() const override;

    /// Installs the factory that gives every grid this interface; idempotent.
    static void installFactory();

private:
    WindowThumbnailGrid* grid() const;
};

/// One cell of a grid, which the grid draws: a list item named by its window's title and application, selected and
/// focused while the grid shows it selected, holding the cell's action buttons. It reads the grid at every question,
/// so it stays true while the cells change in place; the grid deletes it when its cell goes. Pressing it is a click
/// on the cell.
class WindowThumbnailTileAccessible final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    WindowThumbnailTileAccessible(WindowThumbnailGrid* grid, qsizetype index);

    bool isValid() const override;
    QObject* object() const override { return nullptr; }
    QWindow* window() const override;
    QList<std::pair<QAccessibleInterface*, QAccessible::Relation>>
    relations(QAccessible::Relation match = QAccessible::AllRelations) const override;
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int index) const override;
    int childCount() const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override;
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QList<QAccessibleInterface*> buttons() const;

    QPointer<WindowThumbnailGrid> m_grid;
    qsizetype m_index;
};

}  // namespace qv::ui
