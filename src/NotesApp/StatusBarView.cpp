#include "NotesApp/StatusBarView.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariant>

#include "QuorvelleCore/Foundation/EnumTable.h"
#include "QuorvelleCore/Foundation/L.h"

namespace qv::notesapp {

namespace {
constexpr std::array<int, 5> kZoomPresets{50, 75, 100, 150, 200};
const QString kActualSize = QStringLiteral("actualSize");

void makeSmall(QWidget* widget)
{
    QFont font = widget->font();
    font.setPointSizeF(font.pointSizeF() * 0.85);
    widget->setFont(font);
}
}  // namespace

StatusBarView::StatusBarView(QWidget* parent) : QWidget(parent)
{
    m_positionLabel = new QLabel(this);
    m_positionLabel->setObjectName(QStringLiteral("notesStatusSummary"));
    m_zoomButton = new QToolButton(this);
    m_zoomButton->setObjectName(QStringLiteral("notesStatusZoom"));
    m_encodingButton = new QComboBox(this);
    m_encodingButton->setObjectName(QStringLiteral("notesStatusEncoding"));
    m_lineEndingButton = new QComboBox(this);
    m_lineEndingButton->setObjectName(QStringLiteral("notesStatusLineEnding"));
    build();
}

QSize StatusBarView::sizeHint() const
{
    return {QWidget::sizeHint().width(), 22};
}

void StatusBarView::build()
{
    setObjectName(QStringLiteral("notesStatusBar"));
    setFixedHeight(22);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* separator = new QFrame(this);
    separator->setFrameShape(QFrame::HLine);
    separator->setFrameShadow(QFrame::Sunken);
    separator->setObjectName(QStringLiteral("notesStatusSeparator"));
    outer->addWidget(separator);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(10, 0, 6, 0);
    row->setSpacing(4);
    outer->addLayout(row, 1);
    makeSmall(m_positionLabel);
    m_positionLabel->setForegroundRole(QPalette::PlaceholderText);
    m_positionLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(m_positionLabel, 1);
    row->addSpacing(12);
    for (QWidget* button : std::initializer_list<QWidget*>{m_encodingButton, m_lineEndingButton, m_zoomButton}) {
        makeSmall(button);
        row->addWidget(button);
    }
    m_encodingButton->setFrame(false);
    m_lineEndingButton->setFrame(false);
    // A pick in the bar leaves the keys with the text, as a click there does: Tab still reaches the pop-ups.
    m_encodingButton->setFocusPolicy(Qt::TabFocus);
    m_lineEndingButton->setFocusPolicy(Qt::TabFocus);
    m_zoomButton->setAutoRaise(true);
    m_zoomButton->setPopupMode(QToolButton::InstantPopup);
    connect(m_encodingButton, &QComboBox::activated, this, &StatusBarView::encodingPicked);
    connect(m_lineEndingButton, &QComboBox::activated, this, &StatusBarView::lineEndingPicked);
    rebuildMenus();
}

void StatusBarView::rebuildMenus()
{
    setAccessibleName(L::string(QStringLiteral("notes.menu.statusBar")));
    m_positionLabel->setAccessibleName(L::string(QStringLiteral("notes.menu.statusBar")));
    m_encodingButton->setAccessibleName(L::string(QStringLiteral("notes.undo.encoding")));
    m_lineEndingButton->setAccessibleName(L::string(QStringLiteral("notes.undo.lineEnding")));
    m_zoomButton->setAccessibleName(L::string(QStringLiteral("notes.menu.zoomReset")));
    m_selecting = true;
    m_encodingButton->clear();
    for (notes::TextEncoding encoding : allCases<notes::TextEncoding>()) {
        const QString raw = rawString(encoding);
        m_encodingButton->addItem(L::string(QStringLiteral("notes.encoding.") + raw), raw);
    }
    m_lineEndingButton->clear();
    for (notes::LineEnding ending : allCases<notes::LineEnding>()) {
        const QString raw = rawString(ending);
        m_lineEndingButton->addItem(L::string(QStringLiteral("notes.lineEnding.") + raw), raw);
    }
    m_selecting = false;
    auto* menu = new QMenu(m_zoomButton);
    for (int percent : kZoomPresets) {
        QAction* action = menu->addAction(L::string(QStringLiteral("notes.status.zoom")).arg(percent));
        action->setData(percent);
        action->setCheckable(true);
        connect(action, &QAction::triggered, this, [this, percent] { zoomPicked(percent); });
    }
    menu->addSeparator();
    QAction* actual = menu->addAction(L::string(QStringLiteral("notes.status.zoom.actualSize")));
    actual->setData(kActualSize);
    connect(actual, &QAction::triggered, this, [this] { zoomPicked(kActualSize); });
    if (QMenu* old = m_zoomButton->menu())
        old->deleteLater();
    m_zoomButton->setMenu(menu);
    if (const std::optional<Snapshot> last = m_shown) {
        m_shown.reset();
        setSnapshot(*last);
    }
}

void StatusBarView::setSnapshot(const Snapshot& snapshot)
{
    if (m_shown == snapshot)
        return;
    m_shown = snapshot;
    const auto [position, selectedCharacters, characters, words, encoding, lineEnding, zoomPercent] = snapshot;
    const QString separator = QStringLiteral("  ");
    const QLocale locale = L::locale();
    QString summary = L::string(QStringLiteral("notes.status.position"))
                          .arg(locale.toString(position.line), locale.toString(position.column));
    if (selectedCharacters > 0)
        summary += separator + L::count(QStringLiteral("notes.status.selection"), selectedCharacters, locale);
    summary += separator + L::count(QStringLiteral("notes.status.characters"), characters, locale);
    summary += separator + L::count(QStringLiteral("notes.status.words"), words, locale);
    m_positionLabel->setText(summary);
    // The label's name says what it is; assistive technologies read the line itself here.
    m_positionLabel->setAccessibleDescription(summary);
    ++m_labelUpdates;
    m_zoomButton->setText(L::string(QStringLiteral("notes.status.zoom")).arg(locale.toString(zoomPercent)));
    m_zoomButton->setAccessibleName(m_zoomButton->text());
    for (QAction* action : m_zoomButton->menu()->actions())
        if (action->isCheckable())
            action->setChecked(action->data().typeId() == QMetaType::Int && action->data().toInt() == zoomPercent);
    select(rawString(encoding), m_encodingButton);
    select(rawString(lineEnding), m_lineEndingButton);
}

void StatusBarView::select(const QString& rawValue, QComboBox* button)
{
    const int index = button->findData(rawValue);
    if (index >= 0)
        button->setCurrentIndex(index);
}

void StatusBarView::encodingPicked(int index)
{
    const std::string raw = m_encodingButton->itemData(index).toString().toStdString();
    const auto encoding = enumFromRaw<notes::TextEncoding>(std::string_view(raw));
    if (encoding)
        Q_EMIT encodingChosen(*encoding);
}

void StatusBarView::lineEndingPicked(int index)
{
    const std::string raw = m_lineEndingButton->itemData(index).toString().toStdString();
    const auto ending = enumFromRaw<notes::LineEnding>(std::string_view(raw));
    if (ending)
        Q_EMIT lineEndingChosen(*ending);
}

void StatusBarView::zoomPicked(const QVariant& value)
{
    if (value.typeId() == QMetaType::Int)
        Q_EMIT zoomChosen(value.toInt());
    else if (value.typeId() == QMetaType::QString && value.toString() == kActualSize)
        Q_EMIT zoomChosen(100);
}

}  // namespace qv::notesapp

#include "moc_StatusBarView.cpp"
