#pragma once

#include <optional>

#include <QIcon>
#include <QLocale>
#include <QString>
#include <QWidget>

#include "ExplorerCore/DriveCapacity.h"
#include "ExplorerCore/DriveListing.h"

namespace qv::explorerapp {

/// The capacity state of one drive on the drives page.
struct DriveReading {
    enum class Kind { known, reading, unavailable };
    Kind kind = Kind::reading;
    /// Set exactly for `known`.
    std::optional<explorer::DriveCapacity> capacity;

    static DriveReading known(explorer::DriveCapacity c) { return {Kind::known, c}; }
    static DriveReading reading() { return {Kind::reading, std::nullopt}; }
    static DriveReading unavailable() { return {Kind::unavailable, std::nullopt}; }
    bool operator==(const DriveReading&) const = default;
};

/// The capacity bar of a tile: a rounded track, filled from the left by the used share, red once nearly full.
class DriveBarView final : public QWidget {
    Q_OBJECT

public:
    explicit DriveBarView(QWidget* parent = nullptr);

    void setCapacity(std::optional<explorer::DriveCapacity> capacity);
    const std::optional<explorer::DriveCapacity>& capacity() const { return m_capacity; }
    /// The fill's colour for a capacity: red when nearly full, the accent otherwise.
    QColor fillColour(const explorer::DriveCapacity& capacity) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<explorer::DriveCapacity> m_capacity;
};

/// One tile of the drives page: icon, title, capacity bar and a line under it. Clicks pass through to the page's
/// surface, which does the hit testing. Built from its item only.
class DriveTileView final : public QWidget {
    Q_OBJECT

public:
    static constexpr int iconSize = 44;

    explicit DriveTileView(explorer::DriveItem item, QWidget* parent = nullptr);

    const explorer::DriveItem& item() const { return m_item; }
    bool isSelected() const { return m_selected; }
    DriveBarView* bar() const { return m_bar; }
    /// The line under the bar; empty when hidden.
    const QString& detailText() const { return m_detail; }
    bool isDetailVisible() const { return m_detailVisible; }

    /// Shows a reading (none: a phone that reported no capacity) in the locale.
    void showReading(const std::optional<DriveReading>& reading, const QLocale& locale, bool isSelected);

    /// The tile's image: the volume's icon, or the phone symbol (none when the symbol table lacks it).
    static QIcon image(const explorer::DriveItem& item);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QFont titleFont() const;
    QFont detailFont() const;
    /// The stack's rectangles: title, bar and detail, centred vertically beside the icon.
    struct Stack {
        QRect title, bar, detail;
    };
    Stack stack() const;
    void placeBar();

    explorer::DriveItem m_item;
    QIcon m_icon;
    DriveBarView* m_bar = nullptr;
    QString m_detail;
    bool m_detailVisible = false;
    bool m_selected = false;
};

}  // namespace qv::explorerapp
