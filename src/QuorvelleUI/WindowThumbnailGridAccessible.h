#pragma once

#include <QAccessibleWidget>

namespace qv::ui {

class WindowThumbnailGrid;

/// The grid as accessibility clients see it: a group whose children are its action buttons.
class WindowThumbnailGridAccessible final : public QAccessibleWidget {
public:
    explicit WindowThumbnailGridAccessible(WindowThumbnailGrid* grid);

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;

    /// Installs the factory that gives every grid this interface; idempotent.
    static void installFactory();

private:
    WindowThumbnailGrid* grid() const;
};

}  // namespace qv::ui
