#include "QuorvelleUI/ThumbnailActionsSection.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleUI/PaneControls.h"
#include "QuorvelleUI/SystemPalette.h"

namespace qv::ui {

ThumbnailActionsSection::ThumbnailActionsSection(const ThumbnailActionSet& enabled, GreenButtonMode greenMode,
                                                 QWidget* parent)
    : QGroupBox(L::string(QStringLiteral("thumbnail.actions.section")), parent), m_enabled(enabled),
      m_greenMode(greenMode)
{
    setObjectName(QStringLiteral("thumbnailActionsSection"));
    setAccessibleName(title());
    auto* layout = new QVBoxLayout(this);

    for (ThumbnailAction action : ThumbnailActions::order) {
        auto* toggle = new QCheckBox(L::string(ThumbnailActions::labelKey(action)), this);
        toggle->setObjectName(QStringLiteral("thumbnailActionsSection.") + rawString(action));
        toggle->setAccessibleName(toggle->text());
        // `clicked` comes from the user alone; the box then shows the owner's value again until the owner sets
        // a new one.
        connect(toggle, &QCheckBox::clicked, this, [this, action](bool on) {
            Q_EMIT actionToggled(action, on);
            render();
        });
        layout->addWidget(toggle);
        m_toggles.insert(action, toggle);
    }

    auto* form = new QFormLayout();
    m_greenPicker = new QComboBox(this);
    m_greenPicker->setObjectName(QStringLiteral("thumbnailActionsSection.greenMode"));
    const QString pickerTitle = L::string(QStringLiteral("thumbnail.green.mode"));
    m_greenPicker->setAccessibleName(pickerTitle);
    PaneControls::wheelOnlyWithFocus(*m_greenPicker);
    for (GreenButtonMode mode : allCases<GreenButtonMode>())
        m_greenPicker->addItem(L::string(labelKey(mode)), QVariant::fromValue(int(mode)));
    connect(m_greenPicker, &QComboBox::activated, this, [this](int index) {
        const int raw = m_greenPicker->itemData(index).toInt();
        for (GreenButtonMode mode : allCases<GreenButtonMode>())
            if (int(mode) == raw)
                Q_EMIT greenModeChosen(mode);
        render();
    });
    form->addRow(pickerTitle, m_greenPicker);
    layout->addLayout(form);

    m_note = new QLabel(L::string(QStringLiteral("thumbnail.actions.note")), this);
    m_note->setObjectName(QStringLiteral("thumbnailActionsSection.note"));
    m_note->setAccessibleName(m_note->text());
    m_note->setWordWrap(true);
    QFont caption = m_note->font();
    caption.setPointSizeF(caption.pointSizeF() * 0.85);
    m_note->setFont(caption);
    QPalette palette = m_note->palette();
    palette.setColor(QPalette::WindowText, SystemPalette::color(SystemColor::secondaryLabel));
    m_note->setPalette(palette);
    layout->addWidget(m_note);

    render();
}

void ThumbnailActionsSection::setValues(const ThumbnailActionSet& enabled, GreenButtonMode greenMode)
{
    m_enabled = enabled;
    m_greenMode = greenMode;
    render();
}

void ThumbnailActionsSection::render()
{
    const ThumbnailActionSet alwaysOn = ThumbnailActions::alwaysOn();
    for (auto it = m_toggles.cbegin(); it != m_toggles.cend(); ++it) {
        const QSignalBlocker blocker(it.value());
        it.value()->setChecked(m_enabled.contains(it.key()) || alwaysOn.contains(it.key()));
        it.value()->setEnabled(!alwaysOn.contains(it.key()));
    }
    const QSignalBlocker blocker(m_greenPicker);
    m_greenPicker->setCurrentIndex(m_greenPicker->findData(int(m_greenMode)));
    m_greenPicker->setEnabled(m_enabled.contains(ThumbnailAction::maximize));
}

}  // namespace qv::ui

#include "moc_ThumbnailActionsSection.cpp"
