#pragma once

#include <QString>
#include <QWidget>

#include "ExplorerCore/SearchEngineKind.h"
#include "ExplorerCore/SearchProgress.h"

class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;

namespace qv::explorerapp {

struct SearchOutcome;

/// The texts of the search status row, in the language now chosen.
struct SearchStatusText {
    SearchStatusText() = delete;
    /// Before the session starts.
    static QString searching();
    /// The engine at work.
    static QString engine(const explorer::SearchEngineKind& kind);
    /// The engine, the hits so far and, when the progress names an item, the folder that holds it (at most 40
    /// characters).
    static QString progress(const explorer::SearchEngineKind& kind, const explorer::SearchProgress& progress);
    /// How the search ended.
    static QString finished(const explorer::SearchEngineKind& kind, const SearchOutcome& outcome);
    static constexpr qsizetype folderNameLimit = 40;
};

/// The thin row above the listing that says what the window's search is doing: a spinner, one line of text, Cancel
/// while a scan can be cancelled, and Exit, which leaves the search. Hidden (and of no height) until shown.
class SearchStatusView final : public QWidget {
    Q_OBJECT

public:
    explicit SearchStatusView(QWidget* parent = nullptr);

    void applyLanguage();
    void show(const QString& text, bool running, bool cancellable);
    /// Nothing when already hidden.
    void hide();

    QString text() const;
    bool isRunning() const;
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* exitButton() const { return m_exit; }

Q_SIGNALS:
    void cancelRequested();
    void exitRequested();

private:
    QProgressBar* m_spinner = nullptr;
    QLabel* m_status = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_exit = nullptr;
    QFrame* m_separator = nullptr;
    QString m_text;
};

}  // namespace qv::explorerapp
