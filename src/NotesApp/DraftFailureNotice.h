#pragma once

#include <QFrame>

class QLabel;
class QToolButton;

namespace qv::notesapp {

/// A strip inside an editor window that tells the user their unsaved changes could not be kept as a draft, or
/// which kept files a launch could not open again. Unlike a question it takes no focus, neither when shown nor when
/// clicked, so typing goes on into the text; it stays until dismissed with its button.
class DraftFailureNotice final : public QFrame {
    Q_OBJECT
public:
    enum class Kind { draft, reopen };

    explicit DraftFailureNotice(QWidget* parent = nullptr, Kind kind = Kind::draft);

    /// The notice of a window's content (made and placed above its last row, the status bar, on first use),
    /// showing `message`; its control characters show as their pictures, or as what the font can draw.
    static DraftFailureNotice* showIn(QWidget* content, const QString& message, Kind kind = Kind::draft);
    /// The content's notice of that kind when one was made.
    static DraftFailureNotice* of(const QWidget* content, Kind kind = Kind::draft);

    QString message() const;
    void dismiss();

Q_SIGNALS:
    void dismissed();

private:
    QLabel* m_title = nullptr;
    QLabel* m_message = nullptr;
    QToolButton* m_dismiss = nullptr;
};

}  // namespace qv::notesapp
