#include "ExplorerApp/SearchFieldView.h"

#include <QButtonGroup>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>

#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCoreUI/RerurToolTip.h"
#include "QuorvelleUI/SymbolImages.h"

namespace qv::explorerapp {

namespace {

constexpr int kSearchFieldHeight = 28;
constexpr int kSearchFieldWidth = 170;
constexpr int kScopeMinimumWidth = 190;

bool isBlankSearchText(const QString& text)
{
    // Spaces and tabs only: a line end is text.
    for (const QChar c : text)
        if (c != u' ' && c != u'\t' && !(c.isSpace() && c != u'\n' && c != u'\r'))
            return false;
    return true;
}

}  // namespace

SearchFieldView::SearchFieldView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("explorer.search"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    QFont small = font();
    small.setPointSizeF(std::max(1.0, small.pointSizeF() - 1));

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addStretch(1);

    m_lens = new QToolButton(this);
    m_lens->setObjectName(QStringLiteral("explorer.search.lens"));
    m_lens->setAutoRaise(true);
    m_lens->setToolButtonStyle(Qt::ToolButtonIconOnly);
    m_lens->setIcon(ui::SymbolImages::icon(QStringLiteral("magnifyingglass")));
    m_lens->setIconSize(QSize(13, 13));
    m_lens->setMinimumSize(24, 22);
    // Its first drawing says the window's first frame is out: the field's clear button is made after that.
    m_lens->installEventFilter(this);
    layout->addWidget(m_lens, 0, Qt::AlignVCenter);
    connect(m_lens, &QToolButton::clicked, this, &SearchFieldView::focusField);

    m_expanded = new QWidget(this);
    m_expanded->setObjectName(QStringLiteral("explorer.search.expanded"));
    auto* row = new QHBoxLayout(m_expanded);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    m_field = new QLineEdit(m_expanded);
    m_field->setObjectName(QStringLiteral("explorer.search.field"));
    m_field->setFont(small);
    // No clear button yet: the style reads its image from disk, which would hold up the window's first frame for
    // a button that only shows once the field is opened and has text.
    m_field->setFixedWidth(kSearchFieldWidth);
    m_field->installEventFilter(this);
    row->addWidget(m_field, 0, Qt::AlignVCenter);
    connect(m_field, &QLineEdit::textEdited, this, [this] {
        if (m_isExpanded)
            report();
    });

    m_scopes = new QButtonGroup(this);
    m_scopes->setExclusive(true);
    auto* scopeRow = new QWidget(m_expanded);
    scopeRow->setObjectName(QStringLiteral("explorer.search.scope"));
    scopeRow->setMinimumWidth(kScopeMinimumWidth);
    auto* scopeLayout = new QHBoxLayout(scopeRow);
    scopeLayout->setContentsMargins(0, 0, 0, 0);
    scopeLayout->setSpacing(0);
    for (const auto choice : {SearchScopeChoice::folder, SearchScopeChoice::wholeMac}) {
        auto* button = new QToolButton(scopeRow);
        button->setObjectName(choice == SearchScopeChoice::folder ? QStringLiteral("explorer.search.scope.folder")
                                                                  : QStringLiteral("explorer.search.scope.wholeMac"));
        button->setCheckable(true);
        button->setFont(small);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        m_scopes->addButton(button, int(choice));
        scopeLayout->addWidget(button);
    }
    m_scopes->button(int(SearchScopeChoice::folder))->setChecked(true);
    connect(m_scopes, &QButtonGroup::idClicked, this, [this] { report(); });
    row->addWidget(scopeRow, 0, Qt::AlignVCenter);
    layout->addWidget(m_expanded, 0, Qt::AlignVCenter);
    m_expanded->hide();
    applyLanguage();
}

QSize SearchFieldView::sizeHint() const
{
    const QWidget* shown = m_isExpanded ? m_expanded : static_cast<const QWidget*>(m_lens);
    return {shown->sizeHint().width(), kSearchFieldHeight};
}

QSize SearchFieldView::minimumSizeHint() const
{
    return sizeHint();
}

SearchScopeChoice SearchFieldView::scope() const
{
    return m_scopes->checkedId() == int(SearchScopeChoice::wholeMac) ? SearchScopeChoice::wholeMac
                                                                     : SearchScopeChoice::folder;
}

QToolButton* SearchFieldView::scopeButton(SearchScopeChoice choice) const
{
    return static_cast<QToolButton*>(m_scopes->button(int(choice)));
}

void SearchFieldView::applyLanguage()
{
    const QString placeholder = L::text("explorer.search.placeholder");
    m_field->setPlaceholderText(placeholder);
    m_field->setAccessibleName(placeholder);
    setRerurToolTip(m_lens, placeholder);
    m_lens->setAccessibleName(placeholder);
    for (const auto choice : {SearchScopeChoice::folder, SearchScopeChoice::wholeMac}) {
        const QString title = L::text(choice == SearchScopeChoice::folder ? "explorer.search.scope.folder"
                                                                          : "explorer.search.scope.wholeMac");
        scopeButton(choice)->setText(title);
        scopeButton(choice)->setAccessibleName(title);
    }
    updateGeometry();
}

void SearchFieldView::makeClearButton()
{
    if (!m_field->isClearButtonEnabled())
        m_field->setClearButtonEnabled(true);
}

void SearchFieldView::setExpanded(bool expanded)
{
    if (expanded)
        makeClearButton();
    m_isExpanded = expanded;
    m_lens->setVisible(!expanded);
    m_expanded->setVisible(expanded);
    updateGeometry();
}

void SearchFieldView::focusField()
{
    if (!m_isExpanded)
        setExpanded(true);
    if (window())
        m_field->setFocus(Qt::ShortcutFocusReason);
}

void SearchFieldView::collapse()
{
    if (!m_isExpanded)
        return;
    m_isExpanded = false;
    const bool hadFocus = m_field->hasFocus();
    setExpanded(false);
    if (hadFocus)
        Q_EMIT focusListRequested();
}

void SearchFieldView::report()
{
    Q_EMIT changed(m_field->text(), scope());
}

bool SearchFieldView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_lens && event->type() == QEvent::Paint && !m_clearButtonQueued) {
        m_clearButtonQueued = true;
        QTimer::singleShot(0, this, &SearchFieldView::makeClearButton);
    }
    if (watched == m_field) {
        if (event->type() == QEvent::ShortcutOverride) {
            // Keys bound to menu items type while the field has the keyboard; Control and Meta stay shortcuts.
            const auto* key = static_cast<QKeyEvent*>(event);
            if (!(key->modifiers() & (Qt::ControlModifier | Qt::MetaModifier))) {
                event->accept();
                return true;
            }
        } else if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            Q_EMIT exitRequested();
            return true;
        } else if (event->type() == QEvent::FocusOut) {
            const auto reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason && m_isExpanded
                && isBlankSearchText(m_field->text()))
                collapse();
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace qv::explorerapp

#include "moc_SearchFieldView.cpp"
