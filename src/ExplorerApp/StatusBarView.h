#pragma once

#include <chrono>
#include <functional>
#include <optional>

#include <QMap>
#include <QWidget>

#include "ExplorerCore/StatusBarMode.h"
#include "ExplorerCore/StatusSummary.h"
#include "ExplorerCore/ViewMode.h"

class QLabel;

namespace qv::ui {
class RibbonFlatButton;
}  // namespace qv::ui

namespace qv::explorerapp {

/// The 22-high bar along the bottom of an explorer window: the summary of the shown folder or search results
/// (or, for 6 s after one is posted, a note) and two toggle buttons for the details view and the icon grid.
/// A summary or view mode equal to the one held changes nothing. Main thread only.
class StatusBarView final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kHeight = 22;
    static constexpr std::chrono::seconds kNoteDuration{6};

    /// Runs `fire` after `delay` unless `context` is gone by then; defaults to a single-shot timer.
    using Schedule = std::function<void(std::chrono::nanoseconds delay, QObject* context, std::function<void()> fire)>;

    explicit StatusBarView(Schedule schedule = {}, QWidget* parent = nullptr);
    ~StatusBarView() override;

    void updateSummary(const explorer::StatusSummary& summary);
    void updateViewMode(explorer::ViewMode mode);
    /// Shows `text` for 6 s in place of the summary; a newer note restarts the time. After a note the label
    /// shows the latest summary, or keeps the note when no summary came yet.
    void showNote(const QString& text);
    void applyLanguage();

    bool isCollapsed() const { return m_collapsed; }
    /// Height 0 while collapsed; the owner also hides the bar.
    void setCollapsed(bool collapsed);

    QString text() const;
    std::optional<QString> note() const { return m_note; }
    ui::RibbonFlatButton* modeButton(explorer::StatusBarMode mode) const { return m_modeButtons.value(mode); }

    QSize sizeHint() const override;

protected:
    /// A new locale (`setLocale`) words the summary again.
    void changeEvent(QEvent* event) override;

Q_SIGNALS:
    /// The view mode a mode button asks for.
    void viewModeRequested(explorer::ViewMode mode);

private:
    void modeClicked(explorer::StatusBarMode mode);
    void syncModeStates();
    void applyModeTitles();
    void showSummary();
    void showLine(const QString& text);

    Schedule m_schedule;
    QLabel* m_label = nullptr;
    QMap<explorer::StatusBarMode, ui::RibbonFlatButton*> m_modeButtons;
    std::optional<explorer::StatusSummary> m_summary;
    std::optional<explorer::ViewMode> m_viewMode;
    std::optional<QString> m_note;
    quint64 m_noteGeneration = 0;
    bool m_collapsed = false;
};

}  // namespace qv::explorerapp
