#pragma once

#include <QFrame>

class QLabel;
class QToolButton;

namespace qv::notesapp {

/// A strip inside an editor window that tells the user their unsaved changes could not be kept as a draft.
/// Unlike a question it takes no focus, neither when shown nor when clicked, so typing goes on into the text;
/// it stays until dismissed with its button.
class DraftFailureNotice final : public QFrame {
    Q_OBJECT
public:
    explicit DraftFailureNotice(QWidget* parent = nullptr);

    /// The notice of a window's content (made and placed above its last row, the status bar, on first use),
    /// showing `message`.
    static DraftFailureNotice* showIn(QWidget* content, const QString& message);
    /// The content's notice when one was made.
    static DraftFailureNotice* of(const QWidget* content);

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
