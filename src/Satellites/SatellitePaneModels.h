#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include "ExplorerCore/ExplorerSettings.h"
#include "ExplorerCore/TrashAccessStatus.h"
#include "NotesCore/NotesSettings.h"
#include "NotesCore/RetainedDraft.h"
#include "PaintCore/ImageEncoders.h"
#include "PaintCore/PaintSettings.h"
#include "QuorvelleCore/Settings/RerurPreferences.h"

namespace qv::satellites {

class ExplorerModule;
class NotesModule;
class PaintModule;
class RetainedDraftsWatch;

// The three models of the document applications' preference panes. The owning module is their only writer:
// it assigns after every store and whenever the shared suite domain changes, and the panes read them. An
// assignment of an equal value stores it silently; only a different one emits the member's signal. Each
// model holds its module weakly. Main thread only.

class ExplorerPaneModel final : public QObject {
    Q_OBJECT
public:
    ExplorerPaneModel(explorer::ExplorerSettings settings, RerurPreferences suite,
                      explorer::TrashAccessStatus trashAccess, ExplorerModule* module);

    const explorer::ExplorerSettings& settings() const { return m_settings; }
    void setSettings(const explorer::ExplorerSettings& settings);
    const RerurPreferences& rerur() const { return m_rerur; }
    void setRerur(const RerurPreferences& rerur);
    explorer::TrashAccessStatus trashAccess() const { return m_trashAccess; }
    void setTrashAccess(explorer::TrashAccessStatus status);
    /// Whether the user's trash folder exists: until something is first trashed there is none for the explorer to
    /// probe. Its changes are told by `trashAccessChanged` too.
    bool hasTrashFolder() const { return m_hasTrashFolder; }
    void setHasTrashFolder(bool has);
    /// None once the module is gone.
    ExplorerModule* module() const;

    /// The pane's one way to edit: `change` applied to a copy of `settings`, of which the module stores only the
    /// members that changed. Dropped once the module is gone; `settings` itself changes only when the module
    /// assigns it.
    void update(const std::function<void(explorer::ExplorerSettings&)>& change);
    /// Both recents lists stored empty through the module, files first; nothing once the module is gone.
    void clearRecents();
    /// Asks the explorer to probe its trash access again; nothing once the module is gone.
    void requestTrashAccessProbe();
    /// The explorer's own folder picker while the module is on; `onFallback` instead when the module is off or
    /// gone, or when the picker fails (then on a later turn of the main loop).
    void requestStartFolderPicker(std::function<void()> onFallback);
    /// The start folder's name as people read it (its path for the root); the home text without one.
    QString startFolderLabel() const;

Q_SIGNALS:
    void settingsChanged();
    void rerurChanged();
    void trashAccessChanged();

private:
    explorer::ExplorerSettings m_settings;
    RerurPreferences m_rerur;
    explorer::TrashAccessStatus m_trashAccess;
    bool m_hasTrashFolder = true;
    QPointer<QObject> m_module;
};

class NotesPaneModel final : public QObject {
    Q_OBJECT
public:
    /// `fontChoices` is the installed fixed-pitch fonts with the settings' font among them, sorted.
    NotesPaneModel(notes::NotesSettings settings, RerurPreferences suite, QStringList fontChoices, NotesModule* module);
    ~NotesPaneModel() override;

    const notes::NotesSettings& settings() const { return m_settings; }
    const RerurPreferences& rerur() const { return m_rerur; }
    /// Only grows: a font once offered stays offered for the model's life.
    const QStringList& fontChoices() const { return m_fontChoices; }
    const QList<notes::RetainedDraft>& retainedDrafts() const { return m_retainedDrafts; }
    void setRetainedDrafts(const QList<notes::RetainedDraft>& drafts);
    const std::optional<QString>& draftsFailure() const { return m_draftsFailure; }
    void setDraftsFailure(const std::optional<QString>& failure);
    NotesModule* module() const;

    /// The module's refresh after a store or a change of the shared domain.
    void reload(const notes::NotesSettings& settings, const RerurPreferences& suite);

    /// `names` with `name` added when missing, sorted by code point of the composed names; stable.
    static QStringList withFont(QStringList names, const QString& name);

    /// One edit of the pane: `change` is applied to a copy of `settings`, which goes to the module's `persist`; the
    /// model itself changes only through the module's reload. Nothing once the module is gone.
    void update(const std::function<void(notes::NotesSettings&)>& change);

    // The kept drafts, while the pane's list shows.
    /// The list comes on screen: loads it from the module (empty without one), then starts the folder watch.
    void loadRetainedDrafts();
    /// Makes and watches the drafts folder unless a watch is already held or the module is gone. A folder that
    /// cannot be watched leaves no watch, and the next showing tries again.
    void startWatchingDrafts();
    /// The list leaves the screen: the watch ends, and a reload still pending does nothing.
    void stopWatchingDrafts();
    bool isWatchingDrafts() const { return m_draftsWatch != nullptr; }
    /// Discards one draft through the module's store and reloads the list; clears the failure first.
    void forgetDraft(const QUuid& id);
    /// Discards every listed draft, in list order, going on past failures, then reloads the list; clears the
    /// failure first. Drafts that came after the last load stay.
    void forgetAllDrafts();
    /// The drafts folder; empty once the module is gone.
    QString draftsPath() const;

Q_SIGNALS:
    void settingsChanged();
    void rerurChanged();
    void fontChoicesChanged();
    void retainedDraftsChanged();
    void draftsFailureChanged();
    /// A load of the kept drafts finished and was taken (changed or not); a load overtaken by a later one is not.
    void retainedDraftsLoaded();

private:
    notes::NotesSettings m_settings;
    RerurPreferences m_rerur;
    QStringList m_fontChoices;
    QList<notes::RetainedDraft> m_retainedDrafts;
    std::optional<QString> m_draftsFailure;
    QPointer<QObject> m_module;
    std::unique_ptr<RetainedDraftsWatch> m_draftsWatch;
    quint64 m_draftsGeneration = 0;

    /// Reads the kept drafts off the main thread (their texts may be many MiB) and takes the newest load's list.
    void reloadRetainedDrafts();
};

class PaintPaneModel final : public QObject {
    Q_OBJECT
public:
    PaintPaneModel(paint::PaintSettings settings, RerurPreferences suite, PaintModule* module);

    const paint::PaintSettings& settings() const { return m_settings; }
    void setSettings(const paint::PaintSettings& settings);
    const RerurPreferences& rerur() const { return m_rerur; }
    void setRerur(const RerurPreferences& rerur);
    PaintModule* module() const;

    /// `change` applied to a copy of `settings`, handed to the module, which validates, stores and assigns it
    /// back at once. Dropped once the module is gone.
    void update(const std::function<void(paint::PaintSettings&)>& change);
    /// The formats offered as the default one: those this process can write, in declaration order, asked once
    /// per process.
    static const QList<paint::ImageFormat>& writableFormats();
    /// Every format for which `canWrite` holds, in declaration order.
    static QList<paint::ImageFormat> writableFormats(const std::function<bool(paint::ImageFormat)>& canWrite);
    /// What this process can write (`paint::ImageEncoders::system()`), once asked on the I/O pool and answered;
    /// none before. The probe behind it loads every image plugin and codec library: never on the window's thread.
    static std::optional<paint::ImageEncoders> knownEncoders();
    /// `then` on the window's thread with the answer: at once when it is known, else once the pool has answered,
    /// and not at all when `context` is gone by then. Main thread only.
    static void whenEncodersKnown(QObject* context, std::function<void(paint::ImageEncoders)> then);

Q_SIGNALS:
    void settingsChanged();
    void rerurChanged();

private:
    paint::PaintSettings m_settings;
    RerurPreferences m_rerur;
    QPointer<QObject> m_module;
};

}  // namespace qv::satellites
