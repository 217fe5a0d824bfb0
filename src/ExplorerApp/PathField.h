#pragma once

#include <memory>
#include <optional>

#include <QLineEdit>
#include <QList>

#include "ExplorerCore/FileEntry.h"
#include "ExplorerCore/InlineCompletion.h"

namespace qv::explorer {
class FileSystemService;
}  // namespace qv::explorer

namespace qv::explorerapp {

/// The new-shortcut sheet's one-line path field: it completes folder names inline, the rest of the name shown
/// selected after the caret (never a popup). Tab or Right accepts it, Escape or Backspace withdraws it; after a
/// deletion or an undo nothing is suggested until the next typed character. Folders are listed through the
/// file-system service off the window's thread, one listing at a time; a listing of a folder that is no longer
/// the one completed in is dropped, and a listing that fails counts as an empty folder. Nothing is suggested while
/// an input method composes. It is a menu-safe field: a key without Control or Meta types into it instead of
/// firing a menu shortcut bound to that key.
class PathField final : public QLineEdit {
    Q_OBJECT

public:
    PathField(std::shared_ptr<const explorer::FileSystemService> fs, QString current, QString home,
              QWidget* parent = nullptr);

    /// Forgets the listing and the suggestion.
    void endCompletion();
    /// The folder relative text completes in, and the home folder of "~"; forgets the listing.
    void setFolders(QString current, QString home);
    /// Whether an input method is composing text in the field now.
    bool isComposing() const { return m_isComposing; }
    /// The suggestion shown now: typed text, remainder selected after it.
    std::optional<explorer::InlineCompletion::Suggestion> activeSuggestion() const;
    /// How many listings were asked for (tests: a second letter in the same folder lists nothing again).
    int listingsAsked() const { return m_listingsAsked; }
    /// Whether a listing asked for has not arrived yet.
    bool isListing() const { return m_isListing; }

Q_SIGNALS:
    /// A listing arrived and was shown (or found nothing to show).
    void completionsPresented();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;

private:
    void textWasEdited(const QString& text);
    void refreshCompletions();
    void presentCompletions();
    void dismiss();

    std::shared_ptr<const explorer::FileSystemService> m_fs;
    QString m_current;
    QString m_home;
    QList<explorer::FileEntry> m_entries;
    std::optional<QString> m_completionParent;
    std::optional<explorer::InlineCompletion::Suggestion> m_suggestion;
    bool m_wantsSuggestion = false;
    bool m_isCompleting = false;
    bool m_isComposing = false;
    explorer::PathBarCompletionPolicy::EditCommand m_lastCommand =
        explorer::PathBarCompletionPolicy::EditCommand::other;
    quint64 m_listingGeneration = 0;
    int m_listingsAsked = 0;
    bool m_isListing = false;
};

}  // namespace qv::explorerapp
