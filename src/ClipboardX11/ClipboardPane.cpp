#include "ClipboardX11/ClipboardPane.h"

#include <algorithm>
#include <cmath>

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include "ClipboardX11/ClipboardPaneModel.h"
#include "QuorvelleCore/Foundation/ByteCount.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCoreUI/ModuleEnableSection.h"
#include "QuorvelleUI/PaneControls.h"
#include "QuorvelleUI/SymbolImages.h"

namespace qv::clipboard {

namespace {

using ui::PaneControls::identify;

QString text(const QString& key)
{
    return L::string(key);
}

QString bytesText(qint64 bytes)
{
    return formatByteCount(bytes, ByteUnits{ByteUnits::kilobytes, ByteUnits::megabytes, ByteUnits::gigabytes},
                           L::locale());
}

template <class T>
QStringList optionTitles(const QList<T>& cases, const QString& prefix)
{
    QStringList titles;
    for (const T& value : cases)
        titles.append(text(prefix + rawString(value)));
    return titles;
}

template <class T>
QList<T> everyCase()
{
    QList<T> list;
    for (const T value : allCases<T>())
        list.append(value);
    return list;
}

/// A control with its caption under it, spaced as the form's stacks are.
QWidget* stacked(QWidget* control, QLabel* caption, int spacing, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    layout->addWidget(control);
    if (caption)
        layout->addWidget(caption);
    return box;
}

QLabel* caption(const QString& key, QWidget* parent)
{
    return ui::PaneControls::note(key, text(key), parent);
}

}  // namespace

ClipboardPane::ClipboardPane(ClipboardPaneModel* model, const ModulePaneContext& context, QWidget* parent)
    : QWidget(parent), m_model(model)
{
    identify(*this, QStringLiteral("clipboard.pane"), text(QStringLiteral("module.clipboard.name")));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new ModuleEnableSection(context.enableControls, this));

    QPointer<ClipboardPaneModel> guarded(model);
    QPointer<ClipboardPane> self(this);
    const auto edit = [guarded, self](const std::function<void(ClipboardSettings&)>& change) {
        if (guarded)
            guarded->update(change);
        // Whatever was stored (or nothing, once the module is gone) is what the controls show.
        if (self)
            self->refresh();
    };

    // Actions.
    QGroupBox* actions = ui::PaneControls::section(QStringLiteral("clipboard.prefs.actions"), QString(), this);
    QFormLayout* actionsForm = ui::PaneControls::formOf(*actions);
    const QString retentionTitle = text(QStringLiteral("clipboard.prefs.retention"));
    m_retention = ui::PaneControls::picker(
        QStringLiteral("clipboard.prefs.retention"), retentionTitle,
        optionTitles(everyCase<RetentionPolicy>(), QStringLiteral("clipboard.retention.")), -1,
        [edit, this](int index) {
            if (m_refreshing)
                return;
            const auto cases = everyCase<RetentionPolicy>();
            if (index < cases.size())
                edit([&](ClipboardSettings& s) { s.retention = cases[index]; });
        },
        actions);
    actionsForm->addRow(retentionTitle, m_retention);
    const QString doubleClickTitle = text(QStringLiteral("clipboard.prefs.doubleClick"));
    m_doubleClick = ui::PaneControls::picker(
        QStringLiteral("clipboard.prefs.doubleClick"), doubleClickTitle,
        optionTitles(everyCase<ItemAction>(), QStringLiteral("clipboard.itemAction.")), -1,
        [edit, this](int index) {
            if (m_refreshing)
                return;
            const auto cases = everyCase<ItemAction>();
            if (index < cases.size())
                edit([&](ClipboardSettings& s) { s.chooseAction = cases[index]; });
        },
        actions);
    actionsForm->addRow(
        doubleClickTitle,
        stacked(m_doubleClick, caption(QStringLiteral("clipboard.prefs.doubleClick.note"), actions), 2, actions));
    const QString singleClickTitle = text(QStringLiteral("clipboard.prefs.singleClick"));
    m_singleClick = ui::PaneControls::picker(
        QStringLiteral("clipboard.prefs.singleClick"), singleClickTitle,
        optionTitles(ClipboardSettings::singleClickChoices(), QStringLiteral("clipboard.itemAction.")), -1,
        [edit, this](int index) {
            if (m_refreshing)
                return;
            const auto cases = ClipboardSettings::singleClickChoices();
            if (index < cases.size())
                edit([&](ClipboardSettings& s) { s.singleClickAction = cases[index]; });
        },
        actions);
    actionsForm->addRow(singleClickTitle, m_singleClick);
    layout->addWidget(actions);

    // Memory.
    QGroupBox* memory = ui::PaneControls::section(QStringLiteral("clipboard.prefs.memory"),
                                                  text(QStringLiteral("clipboard.prefs.memory")), this);
    QFormLayout* memoryForm = ui::PaneControls::formOf(*memory);
    const QString percentTitle = text(QStringLiteral("clipboard.prefs.memoryPercent"));
    m_memory = new QSlider(Qt::Horizontal, memory);
    identify(*m_memory, QStringLiteral("clipboard.prefs.memoryPercent"), percentTitle);
    m_memory->setRange(sliderMinimum, sliderMaximum);
    m_memory->setSingleStep(1);
    m_memory->setPageStep(1);
    ui::PaneControls::wheelOnlyWithFocus(*m_memory);
    m_memoryCaption = ui::PaneControls::note(QStringLiteral("clipboard.prefs.memoryCaption"), QString(), memory);
    memoryForm->addRow(percentTitle, stacked(m_memory, m_memoryCaption, 4, memory));
    connect(m_memory, &QSlider::valueChanged, this, &ClipboardPane::onSliderValue);
    connect(m_memory, &QSlider::sliderReleased, this, &ClipboardPane::onSliderReleased);
    const QString capTitle = text(QStringLiteral("clipboard.prefs.memoryCap"));
    // The box counts whole megabytes, the unit every size of the suite is written in, and shows it itself.
    m_cap = new QSpinBox(memory);
    identify(*m_cap, QStringLiteral("clipboard.prefs.memoryCap"), capTitle);
    m_cap->setRange(capMinimumMegabytes, capMaximumMegabytes);
    m_cap->setSingleStep(10);
    m_cap->setSuffix(QStringLiteral(" MB"));
    m_cap->setKeyboardTracking(false);
    ui::PaneControls::wheelOnlyWithFocus(*m_cap);
    connect(m_cap, &QSpinBox::valueChanged, this, [edit, this](int megabytes) {
        if (m_refreshing)
            return;
        edit([&](ClipboardSettings& s) { s.budget.absoluteCapBytes = qint64(megabytes) * megabyte; });
    });
    auto* capRow = new QWidget(memory);
    auto* capLayout = new QHBoxLayout(capRow);
    capLayout->setContentsMargins(0, 0, 0, 0);
    capLayout->addWidget(m_cap);
    capLayout->addStretch(1);
    memoryForm->addRow(capTitle, capRow);
    layout->addWidget(memory);

    // Excluded applications.
    QGroupBox* excluded = ui::PaneControls::section(QStringLiteral("clipboard.prefs.excluded"),
                                                    text(QStringLiteral("clipboard.prefs.excluded")), this);
    QFormLayout* excludedForm = ui::PaneControls::formOf(*excluded);
    m_excludedRows = new QWidget(excluded);
    identify(*m_excludedRows, QStringLiteral("clipboard.prefs.excluded.list"),
             text(QStringLiteral("clipboard.prefs.excluded")));
    m_excludedLayout = new QVBoxLayout(m_excludedRows);
    m_excludedLayout->setContentsMargins(0, 0, 0, 0);
    excludedForm->addRow(m_excludedRows);
    excludedForm->addRow(ui::PaneControls::button(
        QStringLiteral("clipboard.prefs.excludedAdd"), text(QStringLiteral("clipboard.prefs.excludedAdd")),
        [guarded, self] {
            if (guarded)
                guarded->addExcludedApp(self);
            if (self)
                self->refresh();
        },
        excluded));
    excludedForm->addRow(caption(QStringLiteral("clipboard.prefs.excludedNote"), excluded));
    layout->addWidget(excluded);

    // Privacy and the history.
    QGroupBox* privacy = ui::PaneControls::section(QStringLiteral("clipboard.prefs.privacy"), QString(), this);
    QFormLayout* privacyForm = ui::PaneControls::formOf(*privacy);
    m_clearOnLock = ui::PaneControls::toggle(
        QStringLiteral("clipboard.prefs.clearOnLock"), text(QStringLiteral("clipboard.prefs.clearOnLock")), false,
        [edit](bool on) { edit([&](ClipboardSettings& s) { s.clearsOnScreenLock = on; }); }, privacy);
    privacyForm->addRow(m_clearOnLock);
    m_ignoreRemote = ui::PaneControls::toggle(
        QStringLiteral("clipboard.prefs.ignoreRemote"), text(QStringLiteral("clipboard.prefs.ignoreRemote")), false,
        [edit](bool on) { edit([&](ClipboardSettings& s) { s.ignoresRemoteItems = on; }); }, privacy);
    privacyForm->addRow(
        stacked(m_ignoreRemote, caption(QStringLiteral("clipboard.prefs.ignoreRemote.body"), privacy), 2, privacy));
    auto* clearRow = new QWidget(privacy);
    auto* clearLayout = new QHBoxLayout(clearRow);
    clearLayout->setContentsMargins(0, 0, 0, 0);
    clearLayout->addWidget(ui::PaneControls::button(
        QStringLiteral("clipboard.prefs.clearNow"), text(QStringLiteral("clipboard.prefs.clearNow")),
        [guarded] {
            if (guarded)
                guarded->clearNow();
        },
        clearRow));
    clearLayout->addStretch(1);
    m_usage = ui::PaneControls::note(QStringLiteral("clipboard.prefs.usage"), QString(), clearRow);
    m_usage->setWordWrap(false);
    clearLayout->addWidget(m_usage);
    privacyForm->addRow(clearRow);
    privacyForm->addRow(caption(QStringLiteral("clipboard.prefs.hotkeyHint"), privacy));
    layout->addWidget(privacy);

    // The panel's position.
    QGroupBox* position = ui::PaneControls::section(QStringLiteral("clipboard.prefs.position"), QString(), this);
    QFormLayout* positionForm = ui::PaneControls::formOf(*position);
    const QString openingTitle = text(QStringLiteral("clipboard.prefs.panelOpening"));
    m_panelOpening = ui::PaneControls::picker(
        QStringLiteral("clipboard.prefs.panelOpening"), openingTitle,
        optionTitles(everyCase<PanelOpening>(), QStringLiteral("clipboard.prefs.panelOpening.")), -1,
        [edit, this](int index) {
            if (m_refreshing)
                return;
            const auto cases = everyCase<PanelOpening>();
            if (index < cases.size())
                edit([&](ClipboardSettings& s) { s.panelOpening = cases[index]; });
        },
        position);
    positionForm->addRow(
        openingTitle,
        stacked(m_panelOpening, caption(QStringLiteral("clipboard.prefs.panelOpening.note"), position), 2, position));
    m_resetPosition = ui::PaneControls::button(
        QStringLiteral("clipboard.prefs.resetPanelPosition"),
        text(QStringLiteral("clipboard.prefs.resetPanelPosition")),
        [edit] { edit([](ClipboardSettings& s) { s.panelOrigin.reset(); }); }, position);
    m_resetRow = stacked(m_resetPosition, caption(QStringLiteral("clipboard.prefs.resetPanelPosition.body"), position),
                         2, position);
    identify(*m_resetRow, QStringLiteral("clipboard.prefs.resetPanelPositionRow"),
             text(QStringLiteral("clipboard.prefs.resetPanelPosition")));
    positionForm->addRow(m_resetRow);
    layout->addWidget(position);

    // Dragging images out.
    QGroupBox* drag = ui::PaneControls::section(QStringLiteral("clipboard.prefs.drag"), QString(), this);
    QFormLayout* dragForm = ui::PaneControls::formOf(*drag);
    const QString dragTitle = text(QStringLiteral("clipboard.prefs.dragImageFormat"));
    m_dragFormat = ui::PaneControls::picker(
        QStringLiteral("clipboard.prefs.dragImageFormat"), dragTitle,
        optionTitles(everyCase<DragImageFormat>(), QStringLiteral("clipboard.prefs.dragImageFormat.")), -1,
        [edit, this](int index) {
            if (m_refreshing)
                return;
            const auto cases = everyCase<DragImageFormat>();
            if (index < cases.size())
                edit([&](ClipboardSettings& s) { s.dragImageFormat = cases[index]; });
        },
        drag);
    dragForm->addRow(
        dragTitle,
        stacked(m_dragFormat, caption(QStringLiteral("clipboard.prefs.dragImageFormat.note"), drag), 2, drag));
    layout->addWidget(drag);
    layout->addStretch(1);

    connect(model, &ClipboardPaneModel::settingsChanged, this, &ClipboardPane::refresh);
    connect(model, &ClipboardPaneModel::usageChanged, this, &ClipboardPane::refreshUsage);
    refresh();
}

void ClipboardPane::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_model)
        m_model->refresh();
    refreshUsage();
}

QString ClipboardPane::memoryCaption() const
{
    if (!m_model)
        return {};
    const MemoryBudget& stored = m_model->settings().budget;
    const double percent = m_draftPercent.value_or(stored.percentOfPhysical * 100);
    MemoryBudget budget = stored;
    budget.percentOfPhysical = percent / 100;
    return L::locale().toString(percent, 'f', 1) + QStringLiteral(" % \u00B7 ")
           + text(QStringLiteral("clipboard.prefs.effective")).arg(bytesText(m_model->effectiveBytes(budget)));
}

void ClipboardPane::refresh()
{
    if (!m_model)
        return;
    const ClipboardSettings& s = m_model->settings();
    m_refreshing = true;
    const auto indexOf = [](const auto& cases, const auto& value) { return int(cases.indexOf(value)); };
    m_retention->setCurrentIndex(indexOf(everyCase<RetentionPolicy>(), s.retention));
    m_doubleClick->setCurrentIndex(indexOf(everyCase<ItemAction>(), s.chooseAction));
    m_singleClick->setCurrentIndex(indexOf(ClipboardSettings::singleClickChoices(), s.singleClickAction));
    m_panelOpening->setCurrentIndex(indexOf(everyCase<PanelOpening>(), s.panelOpening));
    m_dragFormat->setCurrentIndex(indexOf(everyCase<DragImageFormat>(), s.dragImageFormat));
    if (!m_memory->isSliderDown() && !m_draftPercent) {
        const double position =
            std::clamp(std::round(s.budget.percentOfPhysical * 200), double(sliderMinimum), double(sliderMaximum));
        m_memory->setValue(int(position));
    }
    m_cap->setLocale(L::locale());
    // The nearest whole megabyte: a cap not made here (300 MiB by default) shows as the suite writes its size.
    m_cap->setValue(int(std::clamp<qint64>((s.budget.absoluteCapBytes + megabyte / 2) / megabyte, capMinimumMegabytes,
                                           capMaximumMegabytes)));
    ui::PaneControls::showState(*m_clearOnLock, s.clearsOnScreenLock);
    ui::PaneControls::showState(*m_ignoreRemote, s.ignoresRemoteItems);
    m_resetRow->setVisible(s.panelOpening == PanelOpening::lastPosition);
    m_resetPosition->setEnabled(s.panelOrigin.has_value());
    m_refreshing = false;
    m_memoryCaption->setText(memoryCaption());
    m_memoryCaption->setAccessibleName(m_memoryCaption->text());
    rebuildExcludedRows();
    refreshUsage();
}

void ClipboardPane::refreshUsage()
{
    if (!m_model)
        return;
    m_usage->setText(m_model->usageText());
    m_usage->setAccessibleName(m_usage->text());
}

void ClipboardPane::rebuildExcludedRows()
{
    QStringList ids = m_model->settings().excludedBundleIDs.values();
    ids.sort();
    if (ids == m_shownExcluded)
        return;
    m_shownExcluded = ids;
    while (QLayoutItem* item = m_excludedLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    QPointer<ClipboardPaneModel> guarded(m_model);
    QPointer<ClipboardPane> self(this);
    const QString removeTitle = text(QStringLiteral("clipboard.action.remove"));
    for (const QString& id : std::as_const(ids)) {
        auto* row = new QWidget(m_excludedRows);
        const QString name = ClipboardPaneModel::appName(id);
        identify(*row, QStringLiteral("clipboard.prefs.excluded.row"), name);
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        auto* labels = new QWidget(row);
        auto* labelsLayout = new QVBoxLayout(labels);
        labelsLayout->setContentsMargins(0, 0, 0, 0);
        labelsLayout->setSpacing(1);
        auto* nameLabel = new QLabel(name, labels);
        identify(*nameLabel, QStringLiteral("clipboard.prefs.excluded.name"), name);
        labelsLayout->addWidget(nameLabel);
        labelsLayout->addWidget(ui::PaneControls::note(QStringLiteral("clipboard.prefs.excluded.id"), id, labels));
        rowLayout->addWidget(labels, 1);
        auto* remove = new QToolButton(row);
        identify(*remove, QStringLiteral("clipboard.prefs.excluded.remove"), removeTitle);
        remove->setAccessibleDescription(id);
        const QIcon symbol = ui::SymbolImages::icon(QStringLiteral("minus.circle"));
        // Without the symbol in the icon theme the button says what it does.
        if (symbol.isNull())
            remove->setText(QStringLiteral("\u2212"));
        else
            remove->setIcon(symbol);
        remove->setAutoRaise(true);
        connect(remove, &QToolButton::clicked, this, [guarded, self, id] {
            if (guarded)
                guarded->update([&](ClipboardSettings& s) { s.excludedBundleIDs.remove(id); });
            if (self)
                self->refresh();
        });
        rowLayout->addWidget(remove);
        m_excludedLayout->addWidget(row);
    }
}

void ClipboardPane::onSliderValue(int position)
{
    if (m_refreshing || !m_model)
        return;
    const double percent = position / 2.0;
    if (m_memory->isSliderDown()) {
        m_draftPercent = percent;
        m_memoryCaption->setText(memoryCaption());
        m_memoryCaption->setAccessibleName(m_memoryCaption->text());
        return;
    }
    // A step from the keyboard or the wheel is a whole gesture of its own.
    m_draftPercent.reset();
    m_model->update([&](ClipboardSettings& s) { s.budget.percentOfPhysical = percent / 100; });
    refresh();
}

void ClipboardPane::onSliderReleased()
{
    if (!m_draftPercent || !m_model)
        return;
    const double percent = *m_draftPercent;
    m_draftPercent.reset();
    m_model->update([&](ClipboardSettings& s) { s.budget.percentOfPhysical = percent / 100; });
    refresh();
}

}  // namespace qv::clipboard

#include "moc_ClipboardPane.cpp"
