#pragma once

#include <functional>

#include <QObject>
#include <QPointer>

#include "Clipboard/ClipboardSettings.h"

class QWidget;

namespace qv::clipboard {

class ClipboardModule;

/// What the clipboard page shows: the module's record and the size of its history. Edits go through the module's
/// store; a control shows a new value only once the module pushes the stored record back. Every action does
/// nothing once the module is gone. Main thread only.
class ClipboardPaneModel final : public QObject {
    Q_OBJECT
public:
    /// Asks the user for an application's desktop file; an empty path when cancelled.
    using ChooseApplication = std::function<QString(QWidget* parent)>;

    explicit ClipboardPaneModel(ClipboardModule* module, QObject* parent = nullptr);

    const ClipboardSettings& settings() const { return m_settings; }
    qint64 itemCount() const { return m_itemCount; }
    qint64 usedBytes() const { return m_usedBytes; }
    void setSettings(const ClipboardSettings& settings);

    /// Reads the history's size again; 0 and 0 without a running module.
    void refresh();
    /// Saves a changed copy of the record through the module; dropped once the module is gone.
    void update(const std::function<void(ClipboardSettings&)>& change);
    void clearNow();
    qint64 effectiveBytes() const { return effectiveBytes(m_settings.budget); }
    /// What the budget allows on this machine (the module's memory, else the machine's own).
    qint64 effectiveBytes(const MemoryBudget& budget) const;
    QString usageText() const;

    /// Adds the desktop-file id of a chosen `.desktop` file to the excluded applications.
    void addExcludedApp(QWidget* dialogParent);
    /// Only a file inside one of `dataDirs`' "applications" folders has an id; none for any other path.
    static std::optional<QString> desktopFileID(const QString& path, const QStringList& dataDirs);
    /// The entry's localized name, else the id.
    static QString appName(const QString& desktopID);
    void setChooseApplication(ChooseApplication choose) { m_chooseApplication = std::move(choose); }
    static QString systemChooseApplication(QWidget* parent);

Q_SIGNALS:
    void settingsChanged(const qv::clipboard::ClipboardSettings& settings);
    void usageChanged();

private:
    QPointer<ClipboardModule> m_module;
    ClipboardSettings m_settings;
    qint64 m_itemCount = 0;
    qint64 m_usedBytes = 0;
    ChooseApplication m_chooseApplication = &ClipboardPaneModel::systemChooseApplication;
};

}  // namespace qv::clipboard
