#include "ExplorerApp/PickFolderBarView.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include "ExplorerApp/BarUnderLine.h"
#include "ExplorerCore/FilePath.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCoreUI/RerurToolTip.h"
#include "QuorvelleUI/SystemPalette.h"

namespace qv::explorerapp {

PickFolderBarView::PickFolderBarView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("pickFolderBar"));
    setAccessibleName(L::string(QStringLiteral("explorer.pickFolder.accessibility")));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(kHeight);
    resize(600, kHeight);

    QHBoxLayout* row = rowUnderLine(this, QStringLiteral("pickFolderBar.separator"), QMargins(12, 0, 12, 0), 8);

    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("pickFolderBar.chosen"));
    m_label->setAccessibleName(L::string(QStringLiteral("explorer.pickFolder.chosenAccessibility")));
    QPalette palette = m_label->palette();
    palette.setColor(QPalette::WindowText, ui::SystemPalette::color(ui::SystemColor::secondaryLabel));
    m_label->setPalette(palette);
    // The label gives way before the buttons.
    m_label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(m_label, 1);
    row->addSpacing(4);

    m_cancel = new QPushButton(this);
    m_cancel->setObjectName(QStringLiteral("pickFolderBar.cancel"));
    m_cancel->setAutoDefault(false);
    connect(m_cancel, &QPushButton::clicked, this, &PickFolderBarView::cancelPressed);
    row->addWidget(m_cancel, 0, Qt::AlignVCenter);

    m_select = new QPushButton(this);
    m_select->setObjectName(QStringLiteral("pickFolderBar.select"));
    m_select->setAutoDefault(false);
    QPalette accent = m_select->palette();
    accent.setColor(QPalette::Button, ui::SystemPalette::color(ui::SystemColor::controlAccent));
    m_select->setPalette(accent);
    connect(m_select, &QPushButton::clicked, this, &PickFolderBarView::selectPressed);
    row->addWidget(m_select, 0, Qt::AlignVCenter);

    // Escape anywhere in the window presses Cancel, unless a focused control takes the key first.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this, nullptr, nullptr, Qt::WindowShortcut);
    escape->setObjectName(QStringLiteral("pickFolderBar.escape"));
    connect(escape, &QShortcut::activated, m_cancel, &QPushButton::click);

    applyLanguage();
}

PickFolderBarView::~PickFolderBarView() = default;

QSize PickFolderBarView::sizeHint() const
{
    return {QWidget::sizeHint().width(), kHeight};
}

void PickFolderBarView::applyLanguage()
{
    m_cancel->setText(L::string(QStringLiteral("explorer.pickFolder.cancel")));
    m_cancel->setAccessibleName(m_cancel->text());
    m_select->setText(L::string(QStringLiteral("explorer.pickFolder.select")));
    m_select->setAccessibleName(m_select->text());
}

void PickFolderBarView::showChosen(const QString& folder)
{
    const QString normalized = explorer::FilePath::normalize(folder);
    const qsizetype slash = normalized.lastIndexOf(u'/');
    QString name = slash >= 0 ? normalized.mid(slash + 1) : normalized;
    if (name.isEmpty())
        name = normalized;
    const QString text = L::string(QStringLiteral("explorer.pickFolder.chosen")).arg(name);
    if (text == m_text)
        return;
    m_text = text;
    setRerurToolTip(m_label, normalized);
    elide();
}

void PickFolderBarView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    elide();
}

void PickFolderBarView::elide()
{
    // A long name is cut in its middle; the whole path stays in the tooltip.
    m_label->setText(m_label->fontMetrics().elidedText(m_text, Qt::ElideMiddle, std::max(m_label->width(), 1)));
}

}  // namespace qv::explorerapp

#include "moc_PickFolderBarView.cpp"
