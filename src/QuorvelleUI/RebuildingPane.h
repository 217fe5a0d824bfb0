#pragma once

#include <QWidget>

class QScrollArea;

namespace qv::ui {

/// A preferences pane that shows its model by building its whole content anew at each `rebuild()`, so that
/// every value and text is read again whenever the model member it came from changes. The old content leaves
/// the pane at once (lookups by object name find only the new controls) and is deleted on a later main-loop
/// turn, so a control may rebuild the pane from its own signal. The focused control, found again by object
/// name, keeps the focus, and the scroll position is kept. The content sits in a scroll area. Main thread only.
class RebuildingPane : public QWidget {
    Q_OBJECT

public:
    explicit RebuildingPane(QWidget* parent = nullptr);
    ~RebuildingPane() override;

    /// Replaces the content with a fresh `buildContent()`.
    void rebuild();
    /// Null before the first rebuild.
    QWidget* content() const;

protected:
    /// The pane's content; called by `rebuild()`, which a subclass calls once at the end of its constructor.
    virtual QWidget* buildContent() = 0;

private:
    QScrollArea* m_scroll = nullptr;
};

}  // namespace qv::ui
