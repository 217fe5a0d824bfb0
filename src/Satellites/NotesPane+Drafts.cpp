// The drafts section of the text editor's page: how the editor keeps drafts, where they are, and the list of kept
// drafts with its discards.
#include <QComboBox>
#include <QDateTime>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "ExplorerCore/DisplayName.h"
#include "NotesCore/NotesSettings.h"
#include "QuorvelleCore/Foundation/FileNameCodec.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCoreUI/PaneValueText.h"
#include "QuorvelleUI/PaneControls.h"
#include "QuorvelleUI/SystemPalette.h"
#include "Satellites/MiddleElidedLabel.h"
#include "Satellites/NotesModule.h"
#include "Satellites/NotesPane.h"
#include "Satellites/NotesPaneRows.h"
#include "Satellites/SatellitePaneModels.h"

namespace qv::satellites {

namespace PC = ui::PaneControls;
using notes::NotesSettings;

namespace {

QLabel* caption(QLabel* label)
{
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * 0.85);
    label->setFont(font);
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

QString sinceText(const notes::RetainedDraft& draft)
{
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(toEpochMilliseconds(draft.since));
    return L::text("notes.pane.retainedDrafts.since").arg(L::locale().toString(at, QLocale::ShortFormat));
}

// A push button in the destructive style: red text.
QPushButton* destructive(QPushButton* button)
{
    QPalette palette = button->palette();
    palette.setColor(QPalette::ButtonText, ui::SystemPalette::color(ui::SystemColor::red));
    button->setPalette(palette);
    return button;
}

}  // namespace

QString NotesPane::closeTabNote(const NotesSettings& settings)
{
    const QString window = settings.startupBehavior == notes::StartupBehavior::startFresh
                               ? L::text("notes.pane.closeTabBehavior.note.window.startFresh")
                               : L::text("notes.pane.closeTabBehavior.note.window");
    QString tab;
    if (settings.closeTabBehavior() == notes::CloseTabBehavior::ask)
        tab = L::text("notes.pane.closeTabBehavior.note.tab.ask");
    else if (settings.keepsOrphanDrafts)
        tab = L::text("notes.pane.closeTabBehavior.note.tab");
    else
        tab = L::text("notes.pane.closeTabBehavior.note.tab.off");
    return window + u' ' + tab + u' ' + L::text("notes.pane.closeTabBehavior.note.writesThrough");
}

QString NotesPane::draftTitle(const notes::RetainedDraft& draft)
{
    if (!draft.name)
        return L::text("notes.pane.retainedDrafts.untitled");
    // A file's name may hold bytes that are not UTF-8 and line breaks: shown replaced, on one line.
    const QString shown = explorer::DisplayName::sanitized(FileNameCodec::displayed(*draft.name), 0);
    return shown.isEmpty() ? L::text("notes.pane.retainedDrafts.untitled") : shown;
}

void NotesPane::addDraftsSection(QVBoxLayout& layout, QWidget* content)
{
    const NotesSettings& settings = m_model->settings();
    QGroupBox* section =
        PC::section(QStringLiteral("notes.pane.section.drafts"), L::text("notes.pane.section.drafts"), content);
    QFormLayout* form = PC::formOf(*section);
    const QPointer<NotesPaneModel> model = m_model;

    // Every choice is written, the one already shown too: choosing marks the behaviour the user's own.
    auto* closeTab = NotesPaneRows::casePicker<notes::CloseTabBehavior>(QStringLiteral("notes.pane.closeTabBehavior"),
                                                                        QStringLiteral("notes.pane.closeTabBehavior."),
                                                                        settings.closeTabBehavior(), {}, section);
    connect(closeTab, &QComboBox::activated, closeTab, [model](int index) {
        const auto cases = allCases<notes::CloseTabBehavior>();
        if (model && index >= 0 && std::size_t(index) < cases.size())
            model->update(
                [behavior = cases[std::size_t(index)]](NotesSettings& s) { s.setCloseTabBehavior(behavior); });
    });
    auto* closeTabRow = new QWidget(section);
    PC::identify(*closeTabRow, QStringLiteral("notes.pane.closeTabBehavior.row"),
                 L::text("notes.pane.closeTabBehavior"));
    auto* closeTabColumn = new QVBoxLayout(closeTabRow);
    closeTabColumn->setContentsMargins(0, 0, 0, 0);
    closeTabColumn->setSpacing(2);
    closeTab->setParent(closeTabRow);
    closeTabColumn->addWidget(closeTab, 0, Qt::AlignLeft);
    closeTabColumn->addWidget(
        PC::note(QStringLiteral("notes.pane.closeTabBehavior.note"), closeTabNote(settings), closeTabRow));
    NotesPaneRows::labelled(*form, QStringLiteral("notes.pane.closeTabBehavior"), closeTabRow);

    form->addRow(PC::toggle(
        QStringLiteral("notes.pane.keepsOrphanDrafts"), L::text("notes.pane.keepsOrphanDrafts"),
        settings.keepsOrphanDrafts,
        [model](bool on) {
            if (model)
                model->update([on](NotesSettings& s) { s.keepsOrphanDrafts = on; });
        },
        section));

    const QString retention =
        PaneValueText::text(QStringLiteral("notes.pane.orphanRetentionDays"), settings.orphanRetentionDays);
    QWidget* retentionRow = NotesPaneRows::steppedValue(
        QStringLiteral("notes.pane.orphanRetentionDays"), retention, double(settings.orphanRetentionDays),
        double(NotesSettings::minRetentionDays), double(NotesSettings::maxRetentionDays),
        [model](double days) {
            if (model)
                model->update([days](NotesSettings& s) { s.orphanRetentionDays = qint64(days); });
        },
        section);
    NotesPaneRows::labelled(*form, QStringLiteral("notes.pane.orphanRetentionDays"), retentionRow);
    retentionRow->setEnabled(settings.keepsOrphanDrafts);
    if (auto* label = section->findChild<QLabel*>(QStringLiteral("notes.pane.orphanRetentionDays.label")))
        label->setEnabled(settings.keepsOrphanDrafts);

    const QString warning = settings.keepsOrphanDrafts
                                ? L::text("notes.pane.draftsWarning").arg(settings.orphanRetentionDays)
                                : L::text("notes.pane.draftsWarning.off");
    form->addRow(PC::note(QStringLiteral("notes.pane.draftsWarning"), warning, section));

    auto* folder = new QWidget(section);
    PC::identify(*folder, QStringLiteral("notes.pane.draftsFolder.row"), L::text("notes.pane.draftsFolder"));
    auto* folderColumn = new QVBoxLayout(folder);
    folderColumn->setContentsMargins(0, 0, 0, 0);
    folderColumn->setSpacing(2);
    folderColumn->addWidget(PC::button(
                                QStringLiteral("notes.pane.openDraftsFolder"), L::text("notes.pane.openDraftsFolder"),
                                [this] { openDraftsFolder(); }, folder),
                            0, Qt::AlignRight);
    const QString where = m_draftsFolderMissing ? L::text("notes.pane.draftsFolder.missing") : m_model->draftsPath();
    auto* path = caption(
        new MiddleElidedLabel(QStringLiteral("notes.pane.draftsFolder.path"), FileNameCodec::displayed(where), folder));
    path->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    folderColumn->addWidget(path);
    NotesPaneRows::labelled(*form, QStringLiteral("notes.pane.draftsFolder"), folder);

    form->addRow(retainedDraftsList(section));
    layout.addWidget(section);
}

QWidget* NotesPane::retainedDraftsList(QWidget* parent)
{
    const QList<notes::RetainedDraft>& drafts = m_model->retainedDrafts();
    auto* list = new QWidget(parent);
    PC::identify(*list, QStringLiteral("notes.pane.retainedDrafts.list"), L::text("notes.pane.retainedDrafts"));
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    auto* title = new QHBoxLayout;
    auto* heading = new QLabel(L::text("notes.pane.retainedDrafts"), list);
    PC::identify(*heading, QStringLiteral("notes.pane.retainedDrafts"), heading->text());
    title->addWidget(heading);
    title->addStretch(1);
    QPushButton* forgetAll = destructive(PC::button(
        QStringLiteral("notes.pane.retainedDrafts.forgetAll"), L::text("notes.pane.retainedDrafts.forgetAll"),
        [this] { confirmForgetAll(); }, list));
    forgetAll->setEnabled(!drafts.isEmpty());
    title->addWidget(forgetAll);
    column->addLayout(title);

    if (drafts.isEmpty())
        column->addWidget(PC::note(QStringLiteral("notes.pane.retainedDrafts.empty"),
                                   L::text("notes.pane.retainedDrafts.empty"), list));
    for (const notes::RetainedDraft& draft : drafts) {
        const QString id = draft.id.toString(QUuid::WithoutBraces);
        const QString name = draftTitle(draft);
        auto* row = new QWidget(list);
        PC::identify(*row, QStringLiteral("notes.pane.retainedDrafts.row.") + id, name);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(1);
        texts->addWidget(new MiddleElidedLabel(QStringLiteral("notes.pane.retainedDrafts.name.") + id, name, row));
        const QString since = sinceText(draft);
        auto* sinceLabel = caption(new QLabel(since, row));
        PC::identify(*sinceLabel, QStringLiteral("notes.pane.retainedDrafts.since.") + id, since);
        texts->addWidget(sinceLabel);
        line->addLayout(texts, 1);
        line->addWidget(destructive(PC::button(
                            QStringLiteral("notes.pane.retainedDrafts.forget.") + id,
                            L::text("notes.pane.retainedDrafts.forget"), [this, draft] { confirmForget(draft); }, row,
                            L::text("notes.pane.retainedDrafts.forget") + QStringLiteral(": ") + name)),
                        0, Qt::AlignTop);
        column->addWidget(row);
    }

    if (const auto& failure = m_model->draftsFailure())
        column->addWidget(PC::errorLine(QStringLiteral("notes.pane.retainedDrafts.failure"), *failure, list));
    else
        column->addWidget(PC::note(QStringLiteral("notes.pane.retainedDrafts.note"),
                                   L::text("notes.pane.retainedDrafts.note"), list));
    return list;
}

namespace {

/// A question whose destructive answer is not the default: Return and Escape both cancel.
QMessageBox* askBeforeDiscarding(const QString& identifier, const QString& title, const QString& message,
                                 QPushButton** destroy, QWidget* parent)
{
    auto* box = new QMessageBox(QMessageBox::Warning, title, title, QMessageBox::NoButton, parent);
    PC::identify(*box, identifier, title);
    box->setInformativeText(message);
    box->setWindowModality(Qt::WindowModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    const QString forgetText = identifier.startsWith(QStringLiteral("notes.pane.retainedDrafts.forgetAll"))
                                   ? L::text("notes.pane.retainedDrafts.forgetAll")
                                   : L::text("notes.pane.retainedDrafts.forget");
    *destroy = box->addButton(forgetText, QMessageBox::DestructiveRole);
    PC::identify(**destroy, identifier + QStringLiteral(".forget"), forgetText);
    destructive(*destroy);
    const QString cancelText = L::text("notes.pane.retainedDrafts.cancel");
    QPushButton* cancel = box->addButton(cancelText, QMessageBox::RejectRole);
    PC::identify(*cancel, identifier + QStringLiteral(".cancel"), cancelText);
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    return box;
}

}  // namespace

void NotesPane::confirmForget(const notes::RetainedDraft& draft)
{
    delete m_confirmation;
    QPushButton* forget = nullptr;
    QMessageBox* box = askBeforeDiscarding(QStringLiteral("notes.pane.retainedDrafts.confirm"),
                                           L::text("notes.pane.retainedDrafts.confirmTitle").arg(draftTitle(draft)),
                                           L::text("notes.pane.retainedDrafts.confirmMessage"), &forget, window());
    m_confirmation = box;
    connect(box, &QMessageBox::finished, this, [this, box, forget, id = draft.id] {
        if (box->clickedButton() == forget && m_model)
            m_model->forgetDraft(id);
    });
    box->open();
}

void NotesPane::confirmForgetAll()
{
    delete m_confirmation;
    QPushButton* forget = nullptr;
    QMessageBox* box = askBeforeDiscarding(
        QStringLiteral("notes.pane.retainedDrafts.forgetAll.confirm"),
        L::count("notes.pane.retainedDrafts.forgetAll.confirmTitle", m_model ? m_model->retainedDrafts().size() : 0),
        L::text("notes.pane.retainedDrafts.forgetAll.confirmMessage"), &forget, window());
    m_confirmation = box;
    connect(box, &QMessageBox::finished, this, [this, box, forget] {
        if (box->clickedButton() == forget && m_model)
            m_model->forgetAllDrafts();
    });
    box->open();
}

void NotesPane::openDraftsFolder()
{
    NotesModule* module = m_model ? m_model->module() : nullptr;
    const bool missing = !module || !module->openDraftsDirectory();
    if (missing == m_draftsFolderMissing)
        return;
    m_draftsFolderMissing = missing;
    refresh();
}

}  // namespace qv::satellites
