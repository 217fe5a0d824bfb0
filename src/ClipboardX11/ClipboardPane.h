#pragma once

#include <optional>

#include <QPointer>
#include <QWidget>

#include "Clipboard/ClipboardSettings.h"
#include "QuorvelleCoreUI/ModulePaneContext.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSlider;
class QSpinBox;
class QVBoxLayout;

namespace qv::clipboard {

class ClipboardPaneModel;

/// The clipboard page of the preferences window: retention, the actions of choosing and clicking, the memory
/// budget with its effective size here, the excluded applications, clearing on lock, the panel's position and the
/// drag format, and the history's size with a button that empties it. Controls show the model's record, so a
/// refused edit snaps back. The memory slider saves once, when the drag ends.
class ClipboardPane final : public QWidget {
    Q_OBJECT
public:
    /// Slider positions are half percents.
    static constexpr int sliderMinimum = 1;
    static constexpr int sliderMaximum = 20;
    static constexpr qint64 megabyte = 1000000;
    /// The cap box's range: the whole megabytes within the record's bounds.
    static constexpr int capMinimumMegabytes = int((ClipboardSettings::minCapBytes + megabyte - 1) / megabyte);
    static constexpr int capMaximumMegabytes = int(ClipboardSettings::maxCapBytes / megabyte);

    ClipboardPane(ClipboardPaneModel* model, const ModulePaneContext& context, QWidget* parent = nullptr);

    /// "2.5 % · <effective text>" for the draft while one is pending, else for the stored share.
    QString memoryCaption() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    void refreshUsage();
    void rebuildExcludedRows();
    void onSliderValue(int position);
    void onSliderReleased();

    QPointer<ClipboardPaneModel> m_model;
    QComboBox* m_retention = nullptr;
    QComboBox* m_doubleClick = nullptr;
    QComboBox* m_singleClick = nullptr;
    QSlider* m_memory = nullptr;
    QLabel* m_memoryCaption = nullptr;
    QSpinBox* m_cap = nullptr;
    QWidget* m_excludedRows = nullptr;
    QVBoxLayout* m_excludedLayout = nullptr;
    QCheckBox* m_clearOnLock = nullptr;
    QCheckBox* m_ignoreRemote = nullptr;
    QLabel* m_usage = nullptr;
    QComboBox* m_panelOpening = nullptr;
    QWidget* m_resetRow = nullptr;
    QPushButton* m_resetPosition = nullptr;
    QComboBox* m_dragFormat = nullptr;
    std::optional<double> m_draftPercent;
    QStringList m_shownExcluded;
    bool m_refreshing = false;
};

}  // namespace qv::clipboard
