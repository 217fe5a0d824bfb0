#pragma once

// Stand-ins for the paint window's views until the real ones are wired in: each holds the interface the window
// controller calls and reports what it was given, and draws nothing. Swapping a real view in means changing its
// alias at the end of this file.

#include <functional>
#include <optional>

#include <QScrollArea>
#include <QWidget>

#include "PaintApp/CanvasView.h"
#include "PaintApp/PaintDropView.h"
#include "PaintApp/RibbonView.h"
#include "PaintApp/TextOptionsBar.h"
#include "PaintCore/GridSpacing.h"
#include "PaintCore/ImageFormat.h"
#include "PaintCore/LengthUnit.h"
#include "PaintCore/PaintCommand.h"
#include "PaintCore/PaintCommandState.h"
#include "PaintCore/PaintRules.h"
#include "PaintCore/PixelPoint.h"
#include "PaintCore/PixelRect.h"
#include "PaintCore/QuickAccessBar.h"
#include "PaintCore/RibbonState.h"
#include "PaintCore/ZoomLevel.h"
#include "QuorvelleCore/Keys/ShortcutPolicy.h"

namespace qv::paintapp {

class PaintDocument;

class QuickAccessBarStandIn final : public QWidget {
    Q_OBJECT
public:
    explicit QuickAccessBarStandIn(QWidget* parent = nullptr);
    void apply(const paint::PaintCommandState& state,
               const std::optional<paint::QuickAccessBar::TextEditorState>& textEditor);
    const std::optional<paint::PaintCommandState>& state() const { return m_state; }
    void applyLanguage(const ShortcutPolicy& policy);

Q_SIGNALS:
    void commandRequested(qv::paint::PaintCommand command);
    void relabelled();

private:
    std::optional<paint::PaintCommandState> m_state;
    std::optional<paint::QuickAccessBar::TextEditorState> m_textEditor;
    ShortcutPolicy m_policy;
};

class StatusBarStandIn final : public QWidget {
    Q_OBJECT
public:
    explicit StatusBarStandIn(QWidget* parent = nullptr);
    void setSelection(const paint::PixelRect& rect) { m_selection = rect; }
    void setImageSize(qint64 width, qint64 height);
    void setZoom(paint::ZoomLevel zoom) { m_zoom = zoom; }
    paint::PixelRect selection() const { return m_selection; }
    QSize imageSize() const { return m_imageSize; }
    paint::ZoomLevel zoom() const { return m_zoom; }
    void applyLanguage() { Q_EMIT relabelled(); }

Q_SIGNALS:
    void relabelled();

private:
    paint::PixelRect m_selection;
    QSize m_imageSize;
    paint::ZoomLevel m_zoom = paint::ZoomLevel::normal();
};

class RulerViewStandIn final : public QWidget {
    Q_OBJECT
public:
    explicit RulerViewStandIn(Qt::Orientation orientation, QWidget* parent = nullptr);
    paint::LengthUnit unit() const { return m_unit; }
    void setUnit(paint::LengthUnit unit);
    void setClientView(QWidget* client) { m_client = client; }
    QWidget* clientView() const { return m_client; }
    void forgetPointerMarker() {}

Q_SIGNALS:
    void settingWritten(const QString& name);
    /// The user chose a unit in the ruler's menu.
    void unitRequested(qv::paint::LengthUnit unit);

private:
    paint::LengthUnit m_unit = paint::LengthUnit::pixels;
    QWidget* m_client = nullptr;
};

/// The canvas's scroll view, with the two rulers it shows or hides.
class PaintScrollViewStandIn final : public QScrollArea {
    Q_OBJECT
public:
    explicit PaintScrollViewStandIn(QWidget* parent = nullptr);
    void setRulers(RulerViewStandIn* horizontal, RulerViewStandIn* vertical);
    bool rulersVisible() const { return m_rulersVisible; }
    void setRulersVisible(bool visible);
    /// The top-left of the visible area in view points.
    QPointF visibleOrigin() const;

Q_SIGNALS:
    /// Zoom steps (positive in) around a point in the canvas view's points.
    void zoomSteps(int steps, QPointF around);
    /// A click on the empty area around the canvas.
    void backgroundClicked(bool secondary);

private:
    RulerViewStandIn* m_horizontal = nullptr;
    RulerViewStandIn* m_vertical = nullptr;
    bool m_rulersVisible = false;
};

using WindowCanvasView = CanvasView;
using WindowRibbonView = RibbonView;
using WindowQuickAccessBar = QuickAccessBarStandIn;
using WindowStatusBar = StatusBarStandIn;
using WindowTextOptionsBar = TextOptionsBar;
using WindowRulerView = RulerViewStandIn;
using WindowScrollView = PaintScrollViewStandIn;
using WindowDropView = PaintDropView;

}  // namespace qv::paintapp
