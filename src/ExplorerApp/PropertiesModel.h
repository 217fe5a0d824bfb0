#pragma once

#include <functional>
#include <optional>

#include <QIcon>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include "ExplorerCore/FileMetadata.h"
#include "ExplorerCore/FolderIconChoice.h"
#include "ExplorerCore/FolderTemplate.h"
#include "ExplorerCore/ResolvedFolderTemplate.h"

namespace qv::explorerapp {

/// The tabs of a properties window, in order.
enum class PropertiesTab { general, details, customize };

/// What a properties window shows of one item, and the actions its view asks for. Every setter announces the
/// field through `changed` only when the value differs (texts, lists and templates by value, the icon by its cache
/// key); the callbacks and the two generation counters are not announced. The window's controller fills it and
/// installs the callbacks; the view reads it, writes `showsIconPicker`, `isHidden` and `isLocked`, and calls the
/// callbacks. Main thread.
class PropertiesModel final : public QObject {
    Q_OBJECT

public:
    enum class Field {
        name,
        icon,
        kind,
        sizeText,
        isMeasuring,
        location,
        created,
        modified,
        accessed,
        permissions,
        owner,
        group,
        tags,
        defaultApp,
        canChangeDefaultApp,
        canChangeIcon,
        showsIconPicker,
        isHidden,
        isLocked,
        flagsLoaded,
        failure,
        containsText,
        details,
        showsDetailsTab,
        detailsLoaded,
        canCustomize,
        ownTemplate,
        inheritedTemplate,
        appliesToSubfolders,
        isApplyingToSubfolders,
        subfolderProgress,
        subfolderReport,
        detailsFailure,
    };
    Q_ENUM(Field)

    /// The name is the path's last component and the location the path without it.
    explicit PropertiesModel(QString path, QObject* parent = nullptr);

    /// "rwxr-xr-x (755)": the low nine bits of the mode, then their value in octal without leading zeros.
    static QString permissionText(int mode);

    const QString& path() const { return m_path; }

#define QV_PROPERTIES_FIELD(Type, get, set)                                                                            \
public:                                                                                                                \
    const Type& get() const                                                                                            \
    {                                                                                                                  \
        return m_##get;                                                                                                \
    }                                                                                                                  \
    void set(const Type& value)                                                                                        \
    {                                                                                                                  \
        assign(m_##get, value, Field::get);                                                                            \
    }                                                                                                                  \
                                                                                                                       \
private:                                                                                                               \
    Type m_##get{};

    QV_PROPERTIES_FIELD(QString, name, setName)
    QV_PROPERTIES_FIELD(QString, kind, setKind)
    QV_PROPERTIES_FIELD(QString, sizeText, setSizeText)
    QV_PROPERTIES_FIELD(bool, isMeasuring, setMeasuring)
    QV_PROPERTIES_FIELD(QString, location, setLocation)
    QV_PROPERTIES_FIELD(QString, created, setCreated)
    QV_PROPERTIES_FIELD(QString, modified, setModified)
    QV_PROPERTIES_FIELD(QString, accessed, setAccessed)
    QV_PROPERTIES_FIELD(QString, permissions, setPermissions)
    QV_PROPERTIES_FIELD(QString, owner, setOwner)
    QV_PROPERTIES_FIELD(QString, group, setGroup)
    QV_PROPERTIES_FIELD(QStringList, tags, setTags)
    QV_PROPERTIES_FIELD(QString, defaultApp, setDefaultApp)
    QV_PROPERTIES_FIELD(bool, canChangeDefaultApp, setCanChangeDefaultApp)
    QV_PROPERTIES_FIELD(bool, canChangeIcon, setCanChangeIcon)
    QV_PROPERTIES_FIELD(bool, showsIconPicker, setShowsIconPicker)
    QV_PROPERTIES_FIELD(bool, isHidden, setHidden)
    QV_PROPERTIES_FIELD(bool, isLocked, setLocked)
    QV_PROPERTIES_FIELD(bool, flagsLoaded, setFlagsLoaded)
    QV_PROPERTIES_FIELD(std::optional<QString>, failure, setFailure)
    QV_PROPERTIES_FIELD(QString, containsText, setContainsText)
    QV_PROPERTIES_FIELD(QList<explorer::MetadataLine>, details, setDetails)
    QV_PROPERTIES_FIELD(bool, showsDetailsTab, setShowsDetailsTab)
    QV_PROPERTIES_FIELD(bool, detailsLoaded, setDetailsLoaded)
    /// Why the details could not be read at all (the metadata probe cannot be started); none otherwise.
    QV_PROPERTIES_FIELD(std::optional<QString>, detailsFailure, setDetailsFailure)
    QV_PROPERTIES_FIELD(bool, canCustomize, setCanCustomize)
    QV_PROPERTIES_FIELD(std::optional<explorer::FolderTemplate>, ownTemplate, setOwnTemplate)
    QV_PROPERTIES_FIELD(std::optional<explorer::ResolvedFolderTemplate>, inheritedTemplate, setInheritedTemplate)
    QV_PROPERTIES_FIELD(bool, appliesToSubfolders, setAppliesToSubfolders)
    QV_PROPERTIES_FIELD(bool, isApplyingToSubfolders, setApplyingToSubfolders)
    QV_PROPERTIES_FIELD(int, subfolderProgress, setSubfolderProgress)
    QV_PROPERTIES_FIELD(QString, subfolderReport, setSubfolderReport)
#undef QV_PROPERTIES_FIELD

public:
    const QIcon& icon() const
    {
        return m_icon;
    }
    void setIcon(const QIcon& icon);

    // The view's requests, installed by the controller; an absent one does nothing.
    std::function<void(std::optional<explorer::FolderTemplate>)> onSelectTemplate;
    std::function<void(bool)> onApplyToSubfolders;
    std::function<void()> onCancelSubfolders;
    std::function<void(bool)> onSetHidden;
    std::function<void(bool)> onSetLocked;
    std::function<void()> onChangeDefaultApp;
    std::function<void(explorer::FolderIconChoice)> onPickIcon;
    std::function<void()> onPickIconImage;
    std::function<void()> onRestoreIcon;

    /// The generation of the newest subfolder walk and of the newest size tally: a result of an older one is
    /// dropped.
    int subfolderGeneration = 0;
    int sizeGeneration = 0;

Q_SIGNALS:
    void changed(qv::explorerapp::PropertiesModel::Field field);

private:
    template <class T>
    void assign(T& member, const T& value, Field field)
    {
        if (member == value)
            return;
        member = value;
        Q_EMIT changed(field);
    }

    QString m_path;
    QIcon m_icon;
};

}  // namespace qv::explorerapp
