#pragma once

#include <optional>

#include <QPointer>

#include "NotesCore/RetainedDraft.h"
#include "QuorvelleCoreUI/ModulePaneContext.h"
#include "Satellites/WholeContentPane.h"

#include <QMessageBox>
class QVBoxLayout;

namespace qv::notes {
class NotesSettings;
}

namespace qv::satellites {

class NotesPaneModel;

/// The text editor's page in the agent's preferences: the module's switches, then the editor, opening, new-file,
/// drafts and default-application sections. Every control shows the model's record and hands each change at once,
/// as a whole changed record, to the module (`NotesPaneModel::update`); the page is built anew whenever a model
/// member it shows changes, and its texts are read at each build. While the page shows, it lists the editor's kept
/// drafts and its model watches the drafts folder; a discard asks first, Cancel being the default. Main thread only.
class NotesPane final : public WholeContentPane {
    Q_OBJECT
public:
    NotesPane(NotesPaneModel& model, ModulePaneContext context, QWidget* parent = nullptr);
    ~NotesPane() override;

    /// The note under the close-tab choice: the window part by the startup behaviour, the tab part by the choice
    /// and by whether orphans are kept, and the writing-through part, each looked up alone and joined by blanks.
    static QString closeTabNote(const notes::NotesSettings& settings);
    /// The kept draft's name as listed: its listing name on one line with unreadable bytes shown as U+FFFD, or the
    /// untitled text.
    static QString draftTitle(const notes::RetainedDraft& draft);

    /// The confirmation on screen, if any.
    QMessageBox* confirmation() const { return m_confirmation; }

protected:
    QWidget* buildContent() override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void refresh();
    void addEditorSection(QVBoxLayout& layout, QWidget* content);
    void addOpeningSection(QVBoxLayout& layout, QWidget* content);
    void addNewFileSection(QVBoxLayout& layout, QWidget* content);
    void addDraftsSection(QVBoxLayout& layout, QWidget* content);
    QWidget* retainedDraftsList(QWidget* parent);
    void addDefaultAppSection(QVBoxLayout& layout, QWidget* content);
    void confirmForget(const notes::RetainedDraft& draft);
    void confirmForgetAll();
    void openDraftsFolder();

    QPointer<NotesPaneModel> m_model;
    ModulePaneContext m_context;
    bool m_spellCheckedTypesExpanded = false;
    bool m_draftsFolderMissing = false;
    /// This page started the model's watch (a page made only to learn that the module has one never does).
    bool m_listShown = false;
    QPointer<QMessageBox> m_confirmation;
};

}  // namespace qv::satellites
