#pragma once

#include <functional>
#include <optional>

#include <QObject>
#include <QSet>
#include <QUuid>

#include "Snap/EditorState.h"
#include "Snap/LayoutSelectionModel.h"
#include "Snap/SnapSettings.h"

namespace qv {
class SettingsStore;
class SystemSettingControlling;
}  // namespace qv

namespace qv::snap {

class LayoutStore;

/// What opens the custom-layout editor: a new `id` at every opening, so that each is a new sheet.
struct EditorTarget {
    QUuid id;
    /// The custom layout being edited; none for a new layout or a copy.
    std::optional<QString> layoutID;
    EditorState state;
    QString name;
    bool operator==(const EditorTarget&) const = default;
};

/// The snap preferences pane's model: a working copy of the record "snap", the layouts list's selection, the
/// layout open in the editor and the native-tiling switch's error. Every write validates the record, stores it
/// and reads it back, so `settings` always shows the stored, validated record; the snap module observes "snap"
/// and applies what is stored, and assigns the re-read record back here. `settingsChanged`, `selectionChanged`,
/// `systemErrorChanged` and `tilingApplyFailedChanged` fire only when the value differs; `editingChanged` on every
/// assignment. Main thread only.
class SnapPaneModel final : public QObject {
    Q_OBJECT
public:
    /// `store` and `layoutStore` must outlive the model; without `systemSettings` the pane shows no tiling
    /// section and `toggleTiling` does nothing.
    SnapPaneModel(const SnapSettings& settings, SettingsStore& store, LayoutStore& layoutStore,
                  SystemSettingControlling* systemSettings, QObject* parent = nullptr);

    const SnapSettings& settings() const { return m_settings; }
    void setSettings(const SnapSettings& settings);
    const LayoutSelectionModel& selection() const { return m_selection; }
    void setSelection(const LayoutSelectionModel& selection);
    const std::optional<EditorTarget>& editing() const { return m_editing; }
    void setEditing(const std::optional<EditorTarget>& editing);
    SystemSettingControlling* systemSettings() const { return m_systemSettings; }
    const std::optional<QString>& systemError() const { return m_systemError; }
    bool tilingApplyFailed() const { return m_tilingApplyFailed; }
    void setTilingApplyFailed(bool failed);

    /// Writes the record with `change` applied to the working copy.
    void update(const std::function<void(SnapSettings&)>& change);
    /// Writes the working copy.
    void save();
    /// Enables or disables a layout; stores only when the selection changed.
    void toggle(const QString& id);
    /// A list move of the enabled rows: only the first of `rows` moves, to before row `offset`.
    void moveRows(const QSet<qsizetype>& rows, qsizetype offset);
    /// The editor on a custom layout, or on a new 2 × 1 grid without a layout; nothing for a built-in layout or
    /// one that does not fit its grid.
    void openEditor(const std::optional<Layout>& layout);
    /// The editor on an unsaved copy of the layout, named as the list shows it.
    void duplicate(const Layout& layout);
    /// Closes the editor and stores its layout (a new one disabled, after the catalogue).
    void saveEdited(const Layout& layout);
    void cancelEditing();
    /// Removes a stored custom layout from the custom layouts and the enabled ones in one write.
    void deleteCustom(const QString& id);
    /// Turns the suite's change of the desktop's edge tiling on or off; a failure's text goes to `systemError`.
    void toggleTiling();

Q_SIGNALS:
    void settingsChanged();
    void selectionChanged();
    void editingChanged();
    void systemErrorChanged();
    void tilingApplyFailedChanged();

private:
    void write(const SnapSettings& record);
    void refresh();
    void setSystemError(const std::optional<QString>& error);

    SnapSettings m_settings;
    LayoutSelectionModel m_selection;
    std::optional<EditorTarget> m_editing;
    SettingsStore& m_store;
    LayoutStore& m_layoutStore;
    SystemSettingControlling* m_systemSettings;
    std::optional<QString> m_systemError;
    bool m_tilingApplyFailed = false;
};

}  // namespace qv::snap
