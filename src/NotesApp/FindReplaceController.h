#pragma once

#include <chrono>
#include <optional>

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "NotesApp/ReplaceAllJob.h"
#include "NotesCore/FindOptions.h"
#include "NotesCore/FindPanelState.h"
#include "NotesCore/FindPanelStatus.h"
#include "NotesCore/TextRange.h"

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class QWidget;

namespace qv::notesapp {

class EditorViewController;
class SlicedFind;

/// The find and replace bar of one window, above its editor. The match count is computed off the main
/// thread after a short pause; replacements are single undoable edits of the editor's text.
class FindReplaceController final : public QWidget {
    Q_OBJECT
public:
    explicit FindReplaceController(EditorViewController* editor, QWidget* parent = nullptr);
    ~FindReplaceController() override;

    const notes::FindPanelState& state() const { return m_state; }
    std::optional<QString> announcement() const { return m_announcement; }
    QString countText() const;
    int statusDebounceMilliseconds = 150;
    /// A long text's replace-all is made in pieces of at most this many units of the text, as many per turn of the
    /// event loop as the slice allows.
    qsizetype replaceAllPieceUnits = 32768;
    std::chrono::milliseconds replaceAllSlice{8};
    /// A long text's find next and previous search as much of it per turn as this allows.
    std::chrono::milliseconds findSlice{8};
    /// A find next or previous is still searching a long text.
    bool isSearching() const;

    void showFind();
    void showReplace();
    void findNext();
    void findPrevious();
    void replaceCurrent();
    void replaceAll();
    void dismissPanel();
    void applyOptions(const notes::FindOptions& options);
    void rebuildOptionsMenu();
    void invalidateStatus();

    /// For callers that type into the bar.
    void setQuery(const QString& query);
    void setReplacement(const QString& replacement);
    void toggleCaseSensitive();
    void toggleWholeWord();
    void toggleWrapsAround();

Q_SIGNALS:
    void visibilityChanged(bool visible);
    /// The user changed an option (options applied from outside are not reported).
    void optionsChanged(const qv::notes::FindOptions& options);
    /// A search or replacement found nothing; the bar has beeped.
    void beeped();
    /// A replace-all ended, applied or not; a long text's is worked out off the main thread and ends later.
    void replaceAllFinished();
    /// A find next or previous ended (one a later request replaced sends nothing); `found` when it selected a match.
    void findFinished(bool found);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void beep();
    /// Sets `control` in or out of use; one going out of use while it holds the keys hands them to `field`.
    static void enableKeepingKeys(QWidget* control, bool enabled, QWidget* field);
    void findAdjacent(bool forward);
    void build();
    void applyMode();
    void refreshOptionsMenu();
    void adoptSelectionAsQuery();
    void refreshStatusNow();
    void scheduleStatusRefresh();
    void apply(const notes::FindPanelStatus& status);
    void showCount(const QString& count);
    void replaceCharacters(notes::TextRange range, const QString& text);
    /// False when nothing was started: no query, or a text that cannot be edited.
    bool startReplaceAll();
    void finishReplaceAll(quint64 revision, std::optional<PreparedReplaceAll> prepared);
    void endReplaceAll();
    void optionChanged();

    QPointer<EditorViewController> m_editor;
    QPointer<SlicedFind> m_find;
    notes::FindPanelState m_state;
    QTimer m_debounce;
    quint64 m_statusGeneration = 0;
    std::optional<QString> m_announcement;
    std::optional<notes::FindPanelStatus> m_shownStatus;
    bool m_replacingAll = false;
    bool m_wrapSuspended = false;

    QWidget* m_findRow = nullptr;
    QWidget* m_replaceRow = nullptr;
    QLineEdit* m_queryField = nullptr;
    QLineEdit* m_replacementField = nullptr;
    QLabel* m_countLabel = nullptr;
    QToolButton* m_optionsButton = nullptr;
    QToolButton* m_previousButton = nullptr;
    QToolButton* m_nextButton = nullptr;
    QToolButton* m_closeButton = nullptr;
    QPushButton* m_replaceButton = nullptr;
    QPushButton* m_replaceAllButton = nullptr;
    QProgressBar* m_replaceAllProgress = nullptr;
};

}  // namespace qv::notesapp
