#include "NotesApp/EditorViewController.h"

#include <algorithm>
#include <cmath>

#include <QFontDatabase>
#include <QFontInfo>
#include <QVBoxLayout>
#include <QWidget>

#include "NotesApp/NotesEditorScrollView.h"
#include "NotesApp/NotesTextView.h"
#include "NotesApp/SpellChecker.h"
#include "NotesCore/SpellCheckingPolicy.h"
#include "QuorvelleCore/Foundation/L.h"

namespace qv::notesapp {

EditorViewController::EditorViewController(QObject* parent)
    : QObject(parent), m_scrollView(new NotesEditorScrollView), m_textView(new NotesTextView)
{
    connect(m_textView, &NotesTextView::partArrived, this, [this](QStringView part) {
        const qsizetype before = m_lines.length();
        m_lines.append(part, before > 0 && m_textView->units({before - 1, 1}) == QStringLiteral("\r"));
    });
    // Typing re-checks the spelling once it pauses, not at every key.
    m_spellingPause.setSingleShot(true);
    m_spellingPause.setInterval(300);
    connect(&m_spellingPause, &QTimer::timeout, this, [this] {
        if (m_checksSpelling)
            checkSpelling();
    });
}

EditorViewController::~EditorViewController()
{
    if (m_root)
        delete m_root.data();
    else {
        delete m_textView;
        delete m_scrollView;
    }
}

QWidget* EditorViewController::view()
{
    if (!m_root)
        loadView();
    return m_root;
}

void EditorViewController::applyLanguage()
{
    if (!m_root)
        return;
    const QString name = L::string(QStringLiteral("notes.window.title"));
    m_textView->setAccessibleName(name);
    m_scrollView->setAccessibleName(name);
    m_root->setAccessibleName(name);
}

void EditorViewController::loadView()
{
    m_root = new QWidget;
    m_root->setObjectName(QStringLiteral("notesEditor"));
    m_root->resize(760, 520);
    m_textView->setObjectName(QStringLiteral("notesTextView"));
    applyLanguage();
    auto* layout = new QVBoxLayout(m_root);
    layout->setContentsMargins(0, 0, 0, 0);
    m_textView->setReadOnly(false);
    connect(m_textView, &NotesTextView::charactersEdited, this, [this](notes::TextRange edited, qsizetype delta) {
        charactersEdited(edited.location, edited.length, delta);
    });
    connect(m_textView, &NotesTextView::editStarting, this, [this] { m_isEditing = true; });
    connect(m_textView, &NotesTextView::editEnded, this, [this] {
        m_isEditing = false;
        if (m_checksSpelling)
            m_spellingPause.start();
        Q_EMIT textChanged();
    });
    connect(m_textView, &NotesTextView::selectionMoved, this, [this] {
        if (!m_isEditing)
            Q_EMIT selectionChanged();
    });
    connect(m_textView, &NotesTextView::cancelRequested, this, &EditorViewController::cancelRequested);
    connect(m_textView, &NotesTextView::zoomStepped, this, &EditorViewController::stepZoom);
    connect(m_textView, &NotesTextView::filesDropped, this, &EditorViewController::filesDropped);
    connect(m_textView, &NotesTextView::filePromisesDropped, this, &EditorViewController::filePromisesDropped);
    m_scrollView->setDocumentView(m_textView);
    m_textView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    layout->addWidget(m_scrollView);
    applyFont();
    applyWrapping();
    if (m_checksSpelling)
        checkSpelling();
}

void EditorViewController::charactersEdited(qsizetype location, qsizetype length, qsizetype delta)
{
    m_lines.apply({location, length}, delta, m_textView->utf16Length(),
                  [view = m_textView](notes::TextRange range) { return view->text(range); });
}

const notes::LineIndex& EditorViewController::lines() const
{
    // Of the whole text: what is still to arrive is added first.
    m_textView->finishArriving();
    // The index takes the edits of an action once they are made; a reader inside the action takes them now.
    m_textView->reportEdits();
    return m_lines.index();
}

EditorViewController::Place EditorViewController::place() const
{
    const notes::TextRange selection = m_textView->selectedRange();
    const qsizetype length = m_textView->utf16Length();
    const qsizetype offset = std::clamp<qsizetype>(selection.location, 0, length);
    m_textView->reportEdits();
    const qsizetype line = m_lines.lineNumber(offset);
    const auto range = m_lines.range(line);
    notes::CursorPosition position;
    if (m_lines.length() == length && range && range->location <= offset) {
        const QString text = m_textView->text(*range);
        position = {line, notes::CursorPosition::at(offset - range->location, text).column};
    } else {
        // An index out of step with the text is bypassed by scanning, as the model's own lookup does.
        position = notes::CursorPosition::at(offset, m_textView->string());
    }
    // The text's length, the part still to arrive with it.
    return {position, selection.length, length + m_textView->unitsToArrive()};
}

void EditorViewController::stepZoom(int steps)
{
    applyZoom(m_zoom * std::pow(1.1, steps));
}

int EditorViewController::zoomPercent() const
{
    return int(std::round(m_zoom * 100.0));
}

void EditorViewController::setZoomPercent(int percent)
{
    applyZoom(percent / 100.0);
}

void EditorViewController::applyZoom(double candidate)
{
    if (candidate <= minimumZoom)
        candidate = minimumZoom;
    else if (candidate > maximumZoom)
        candidate = maximumZoom;
    if (std::abs(candidate - m_zoom) <= 0.0001)
        return;
    m_zoom = candidate;
    applyFont();
    Q_EMIT zoomChanged();
}

void EditorViewController::applyFont()
{
    const double size = m_baseFontSize * m_zoom;
    // The stored name is kept even where it is not installed; the system's fixed font draws then.
    QFont font;
    if (QFontDatabase::families().contains(m_fontName))
        font = QFont(m_fontName);
    else
        font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(size);
    font.setWeight(QFont::Normal);
    m_textView->setFont(font);
    const QByteArray family = font.family().toUtf8();
    m_textView->SendScintilla(QsciScintillaBase::SCI_STYLESETFONT, QsciScintillaBase::STYLE_DEFAULT,
                              family.constData());
    m_textView->SendScintilla(QsciScintillaBase::SCI_STYLESETSIZEFRACTIONAL, QsciScintillaBase::STYLE_DEFAULT,
                              long(std::lround(size * 100)));
    m_textView->SendScintilla(QsciScintillaBase::SCI_STYLECLEARALL);
}

void EditorViewController::setFont(const QString& name, double size)
{
    m_fontName = name;
    m_baseFontSize = size;
    if (isViewLoaded())
        applyFont();
}

void EditorViewController::setWrapsLines(bool wraps)
{
    m_wrapsLines = wraps;
    if (isViewLoaded())
        applyWrapping();
}

void EditorViewController::applyWrapping()
{
    m_textView->setWrapMode(m_wrapsLines ? QsciScintilla::WrapWord : QsciScintilla::WrapNone);
    m_textView->setHorizontalScrollBarPolicy(m_wrapsLines ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
}

void EditorViewController::setSpellChecking(bool on)
{
    if (on == m_checksSpelling)
        return;
    m_checksSpelling = on;
    if (!isViewLoaded())
        return;
    if (on)
        checkSpelling();
    else
        m_textView->markMisspellings({});
}

void EditorViewController::checkSpelling()
{
    if (!notes::SpellCheckingPolicy::checksWholeDocument(m_textView->utf16Length() + m_textView->unitsToArrive()))
        return;
    const QString text = m_textView->string();
    SpellChecker& checker = spellChecker ? *spellChecker : SpellChecker::shared();
    m_textView->markMisspellings(checker.misspellings(text));
}

void EditorViewController::setText(const QString& text)
{
    if (!m_textView->isArriving() && m_textView->utf16Length() == text.size() && m_textView->string() == text)
        return;
    m_textView->setString(text);
    // Of the part the surface holds; the parts arriving later extend it. Grown as they arrive, its starts (6 MB
    // for 50 MB of text) were copied into a larger block inside one part, its fresh pages with it, for 60 ms: room
    // for the lines of the whole text as the first part has them, at most a line per 8 units.
    const qsizetype arrived = m_textView->utf16Length();
    m_lines = notes::EditedLineIndex(notes::LineIndex(QStringView(text).first(arrived)));
    if (m_textView->isArriving() && arrived > 0)
        m_lines.reserve(std::min(m_lines.lineCount() * (text.size() / arrived + 1) + 1024, text.size() / 8 + 1024));
    m_isEditing = false;
    applyFont();
    if (m_checksSpelling && isViewLoaded())
        checkSpelling();
}

bool EditorViewController::goTo(qsizetype line)
{
    m_textView->finishArriving();
    m_textView->reportEdits();
    const auto range = m_lines.range(line);
    if (!range)
        return false;
    m_textView->setSelectedRange({range->location, 0});
    m_textView->scrollRangeToVisible(*range);
    if (m_textView->window())
        m_textView->setFocus();
    return true;
}

}  // namespace qv::notesapp

#include "moc_EditorViewController.cpp"
