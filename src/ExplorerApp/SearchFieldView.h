#pragma once

#include <QString>
#include <QWidget>

class QButtonGroup;
class QLineEdit;
class QToolButton;

namespace qv::explorerapp {

/// Where the window's search looks: the folder shown, or the whole computer. The value is the scope button's index.
enum class SearchScopeChoice { folder = 0, wholeMac = 1 };

/// The search of an explorer window at the end of the path-bar row: a lens button that expands into a search field
/// (with its clear button) and two scope buttons. Every edit of the text and every scope change is reported with
/// both; the view searches nothing itself. The field is menu-safe: while it has the keyboard, keys without Control
/// or Meta type into it instead of firing the explorer's menu shortcuts.
class SearchFieldView final : public QWidget {
    Q_OBJECT

public:
    explicit SearchFieldView(QWidget* parent = nullptr);

    /// Expands when collapsed and gives the field the keyboard (the Find command).
    void focusField();
    /// Back to the lens; the text and the scope stay. The listing takes the keyboard when the field had it.
    void collapse();
    /// The texts again, in the language now chosen.
    void applyLanguage();

    bool isExpanded() const { return m_isExpanded; }
    SearchScopeChoice scope() const;
    QLineEdit* field() const { return m_field; }
    QToolButton* lens() const { return m_lens; }
    QToolButton* scopeButton(SearchScopeChoice choice) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    /// The text as typed and the scope, after an edit (while expanded) or a scope change.
    void changed(const QString& text, qv::explorerapp::SearchScopeChoice scope);
    /// Escape in the field.
    void exitRequested();
    /// The field collapsed while it had the keyboard.
    void focusListRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setExpanded(bool expanded);
    void makeClearButton();
    void report();

    QToolButton* m_lens = nullptr;
    QLineEdit* m_field = nullptr;
    QWidget* m_expanded = nullptr;
    QButtonGroup* m_scopes = nullptr;
    bool m_isExpanded = false;
    bool m_clearButtonQueued = false;
};

}  // namespace qv::explorerapp
