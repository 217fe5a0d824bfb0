#include "ExplorerApp/StatusBarView.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include "ExplorerApp/BarUnderLine.h"
#include "ExplorerCore/CommandCatalog.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCoreUI/RerurToolTip.h"
#include "QuorvelleUI/RibbonFlatButton.h"
#include "QuorvelleUI/SymbolImages.h"
#include "QuorvelleUI/SystemPalette.h"

namespace qv::explorerapp {

using explorer::CommandCatalog;
using explorer::CommandID;
using explorer::StatusBarMode;
using ui::RibbonFlatButton;

namespace {

struct ModeRow {
    StatusBarMode mode;
    const char* symbol;
    CommandID titleCommand;
};
constexpr ModeRow kModes[] = {
    {StatusBarMode::details, "list.bullet", CommandID::viewDetails},
    {StatusBarMode::grid, "square.grid.2x2", CommandID::viewLargeIcons},
};

StatusBarView::Schedule timerSchedule()
{
    return [](std::chrono::nanoseconds delay, QObject* context, std::function<void()> fire) {
        QTimer::singleShot(std::chrono::duration_cast<std::chrono::milliseconds>(delay), Qt::PreciseTimer, context,
                           std::move(fire));
    };
}

}  // namespace

StatusBarView::StatusBarView(Schedule schedule, QWidget* parent)
    : QWidget(parent), m_schedule(schedule ? std::move(schedule) : timerSchedule())
{
    setObjectName(QStringLiteral("statusBar"));
    setAccessibleName(L::string(QStringLiteral("explorer.statusBar.accessibility")));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(kHeight);
    resize(600, kHeight);

    QHBoxLayout* row = rowUnderLine(this, QStringLiteral("statusBar.separator"), QMargins(10, 0, 6, 0), 2);

    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("statusBar.text"));
    m_label->setAccessibleName(L::string(QStringLiteral("explorer.statusBar.text")));
    QFont small = font();
    small.setPointSizeF(font().pointSizeF() * 11.0 / 13.0);
    m_label->setFont(small);
    QPalette palette = m_label->palette();
    palette.setColor(QPalette::WindowText, ui::SystemPalette::color(ui::SystemColor::secondaryLabel));
    m_label->setPalette(palette);
    // The text gives way (cut at its end) before the buttons do.
    m_label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(m_label, 1);
    row->addSpacing(8 - row->spacing());

    for (const ModeRow& mode : kModes) {
        auto* button = new RibbonFlatButton(RibbonFlatButton::Kind::pushOnOff, this);
        button->setObjectName(rawString(mode.mode));
        button->setLayout(RibbonFlatButton::Layout::compact);
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
        button->setFocusPolicy(Qt::NoFocus);
        button->setIcon(ui::SymbolImages::icon(QString::fromLatin1(mode.symbol)));
        button->setIconSize(QSize(12, 12));
        button->setFixedSize(20, 20);
        connect(button, &RibbonFlatButton::clicked, this, [this, m = mode.mode] { modeClicked(m); });
        row->addWidget(button, 0, Qt::AlignVCenter);
        m_modeButtons.insert(mode.mode, button);
    }
    applyModeTitles();
}

StatusBarView::~StatusBarView() = default;

QSize StatusBarView::sizeHint() const
{
    return {QWidget::sizeHint().width(), m_collapsed ? 0 : kHeight};
}

QString StatusBarView::text() const
{
    return m_label->text();
}

void StatusBarView::updateSummary(const explorer::StatusSummary& summary)
{
    if (m_summary == summary)
        return;
    m_summary = summary;
    if (!m_note)
        showSummary();
}

void StatusBarView::showSummary()
{
    if (m_summary)
        showLine(m_summary->text(locale()));
}

void StatusBarView::showLine(const QString& text)
{
    m_label->setText(text);
    // The label's name says what it is; a screen reader reads the line itself here.
    m_label->setAccessibleDescription(text);
}

void StatusBarView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LocaleChange && !m_note)
        showSummary();
}

void StatusBarView::updateViewMode(explorer::ViewMode mode)
{
    if (m_viewMode == mode)
        return;
    m_viewMode = mode;
    syncModeStates();
}

void StatusBarView::showNote(const QString& text)
{
    m_note = text;
    showLine(text);
    const quint64 generation = ++m_noteGeneration;
    QPointer<StatusBarView> self(this);
    m_schedule(kNoteDuration, this, [self, generation] {
        // A newer note has taken over this one's time.
        if (!self || self->m_noteGeneration != generation)
            return;
        self->m_note.reset();
        self->showSummary();
    });
}

void StatusBarView::applyLanguage()
{
    setAccessibleName(L::string(QStringLiteral("explorer.statusBar.accessibility")));
    applyModeTitles();
    if (!m_note)
        showSummary();
}

void StatusBarView::setCollapsed(bool collapsed)
{
    if (m_collapsed == collapsed)
        return;
    m_collapsed = collapsed;
    setFixedHeight(collapsed ? 0 : kHeight);
}

void StatusBarView::modeClicked(StatusBarMode mode)
{
    Q_EMIT viewModeRequested(explorer::viewMode(mode));
    // The click's own toggle gives way to the mode the owner holds now.
    syncModeStates();
}

void StatusBarView::syncModeStates()
{
    const std::optional<StatusBarMode> pressed =
        m_viewMode ? explorer::statusBarModeFor(*m_viewMode) : std::optional<StatusBarMode>();
    for (auto it = m_modeButtons.cbegin(); it != m_modeButtons.cend(); ++it)
        it.value()->setOn(pressed == it.key());
}

void StatusBarView::applyModeTitles()
{
    for (const ModeRow& mode : kModes) {
        RibbonFlatButton* button = m_modeButtons.value(mode.mode);
        const QString title = L::string(CommandCatalog::descriptor(mode.titleCommand).titleKey);
        setRerurToolTip(button, title);
        button->setAccessibleName(title);
    }
}

}  // namespace qv::explorerapp

#include "moc_StatusBarView.cpp"
