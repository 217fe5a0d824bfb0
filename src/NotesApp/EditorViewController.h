#pragma once

#include <memory>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include "NotesCore/CursorPosition.h"
#include "NotesCore/LineIndex.h"
#include "QuorvelleCoreUI/FilePromiseReceiver.h"

class QWidget;

namespace qv::notesapp {

class NotesEditorScrollView;
class NotesTextView;
class SpellChecker;

/// The editing surface of one tab: font and zoom, wrapping, spelling, the line index kept in step with
/// every edit, and reports of edits, selection moves, zoom changes, drops and Escape to its owner.
class EditorViewController final : public QObject {
    Q_OBJECT
public:
    static constexpr double minimumZoom = 0.5;
    static constexpr double maximumZoom = 4.0;

    /// Where the caret is, for the status bar.
    struct Place {
        notes::CursorPosition position;
        /// The selection's length and the text's length, in UTF-16 units.
        qsizetype selection = 0;
        qsizetype characters = 0;
        bool operator==(const Place&) const = default;
    };

    /// The dictionary that underlines words; none uses the shared one.
    SpellChecker* spellChecker = nullptr;

    explicit EditorViewController(QObject* parent = nullptr);
    ~EditorViewController() override;

    /// The root view, built on first use.
    QWidget* view();
    bool isViewLoaded() const { return m_root != nullptr; }
    NotesEditorScrollView* scrollView() const { return m_scrollView; }
    NotesTextView* textView() const { return m_textView; }

    QString fontName() const { return m_fontName; }
    double baseFontSize() const { return m_baseFontSize; }
    double zoom() const { return m_zoom; }
    bool wrapsLines() const { return m_wrapsLines; }
    bool checksSpelling() const { return m_checksSpelling; }
    /// The line index of the text as it reads now.
    const notes::LineIndex& lines() const;
    bool isEditing() const { return m_isEditing; }
    /// Read from the line index, the surface's position calls and the caret's line alone.
    Place place() const;

    void stepZoom(int steps);
    int zoomPercent() const;
    void setZoomPercent(int percent);
    /// The family actually drawn: the stored name when installed, else the system's fixed font.
    void applyFont();
    void setFont(const QString& name, double size);
    void setWrapsLines(bool wraps);
    void setSpellChecking(bool on);
    /// Underlines the misspelled words now (the whole text, up to the whole-document limit).
    void checkSpelling();
    void setText(const QString& text);
    /// Names the editor's views in the language of now.
    void applyLanguage();
    bool goTo(qsizetype line);

Q_SIGNALS:
    /// Once after the edits of one user action.
    void textChanged();
    /// The selection moved outside an edit.
    void selectionChanged();
    void zoomChanged();
    void filesDropped(const QStringList& paths);
    void filePromisesDropped(const QList<std::shared_ptr<qv::FilePromiseReceiver>>& receivers);
    /// Escape: a receiver that handles it sets `*handled` (direct connections only).
    void cancelRequested(bool* handled);

private:
    void loadView();
    void applyZoom(double candidate);
    void applyWrapping();
    void charactersEdited(qsizetype location, qsizetype length, qsizetype delta);

    QPointer<QWidget> m_root;
    NotesEditorScrollView* m_scrollView = nullptr;
    NotesTextView* m_textView = nullptr;
    QString m_fontName = QStringLiteral("SF Mono");
    double m_baseFontSize = 13.0;
    double m_zoom = 1.0;
    bool m_wrapsLines = true;
    bool m_checksSpelling = false;
    notes::EditedLineIndex m_lines;
    bool m_isEditing = false;
    QTimer m_spellingPause;
};

}  // namespace qv::notesapp
