#include "ExplorerApp/ExplorerDialogs.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QCoro/QCoroFuture>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFuture>
#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPixmap>
#include <QPromise>
#include <QPushButton>

#include "ExplorerApp/OperationReportView.h"
#include "ExplorerApp/PathField.h"
#include "QuorvelleCore/Foundation/EnumTable.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCoreUI/SheetQuestion.h"
#include "QuorvelleCoreUI/SuiteFileDialog.h"
#include "WindowKitX11/ApplicationIcons.h"

namespace qv::explorerapp {

QString messageKey(explorer::OperationError error)
{
    return QStringLiteral("explorer.opError.") + qv::rawString(error);
}

namespace {

using L::text;

QMessageBox* explorerAlertBox(const char* objectName, QMessageBox::Icon icon, const QString& message,
                              const QString& informative)
{
    auto* box = new QMessageBox(icon, QString(), message);
    box->setObjectName(QString::fromLatin1(objectName));
    box->setAccessibleName(message);
    if (!informative.isEmpty())
        box->setInformativeText(informative);
    return box;
}

QPushButton* explorerAlertButton(QMessageBox* box, const char* key, QMessageBox::ButtonRole role,
                                 const char* objectName)
{
    QPushButton* button = box->addButton(text(key), role);
    button->setObjectName(QString::fromLatin1(objectName));
    button->setAccessibleName(button->text());
    return button;
}

/// A destructive button never answers Return: it is neither the default nor made default by the focus.
void explorerAlertNeverDefault(QPushButton* button)
{
    button->setAutoDefault(false);
    button->setDefault(false);
}

/// Over the window when it is on screen, else free-standing and application-modal.
QCoro::Task<int> explorerAlertPresent(QMessageBox* box, QList<QAbstractButton*> buttons, QPointer<QWidget> window)
{
    QWidget* over = SheetQuestion::canShowOver(window) ? window.data() : nullptr;
    co_return co_await SheetQuestion::ask(box, std::move(buttons), over);
}

class WindowModalExplorerDialogs final : public ExplorerDialogs {
public:
    QCoro::Task<> showError(QPointer<QWidget> window, QString message) override
    {
        QMessageBox* box =
            explorerAlertBox("explorer.alert.error", QMessageBox::Warning, text("explorer.dialog.errorTitle"), message);
        QPushButton* ok = explorerAlertButton(box, "explorer.dialog.ok", QMessageBox::AcceptRole, "explorer.alert.ok");
        box->setDefaultButton(ok);
        box->setEscapeButton(ok);
        const QList<QAbstractButton*> buttons{ok};
        co_await explorerAlertPresent(box, buttons, window);
    }

    QCoro::Task<> showWarning(QPointer<QWidget> window, QString title, QString informative, QString button) override
    {
        QMessageBox* box = explorerAlertBox("explorer.alert.warning", QMessageBox::Warning, title, informative);
        QPushButton* ok = box->addButton(button, QMessageBox::AcceptRole);
        ok->setObjectName(QStringLiteral("explorer.alert.ok"));
        ok->setAccessibleName(button);
        box->setDefaultButton(ok);
        box->setEscapeButton(ok);
        const QList<QAbstractButton*> buttons{ok};
        co_await explorerAlertPresent(box, buttons, window);
    }

    QCoro::Task<ConflictAnswer> askConflict(QPointer<QWidget> window, QString name) override
    {
        QMessageBox* box =
            explorerAlertBox("explorer.alert.conflict", QMessageBox::Warning, text("explorer.conflict.title").arg(name),
                             text("explorer.conflict.message"));
        QPushButton* rename =
            explorerAlertButton(box, "explorer.conflict.rename", QMessageBox::AcceptRole, "explorer.conflict.rename");
        QPushButton* skip =
            explorerAlertButton(box, "explorer.conflict.skip", QMessageBox::NoRole, "explorer.conflict.skip");
        QPushButton* replace = explorerAlertButton(box, "explorer.conflict.replace", QMessageBox::DestructiveRole,
                                                   "explorer.conflict.replace");
        QPushButton* cancelAll = explorerAlertButton(box, "explorer.conflict.cancelAll", QMessageBox::RejectRole,
                                                     "explorer.conflict.cancelAll");
        explorerAlertNeverDefault(replace);
        box->setDefaultButton(rename);
        box->setEscapeButton(cancelAll);
        auto* applyToAll = new QCheckBox(text("explorer.conflict.applyToAll"));
        applyToAll->setObjectName(QStringLiteral("explorer.conflict.applyToAll"));
        applyToAll->setAccessibleName(applyToAll->text());
        box->setCheckBox(applyToAll);
        // The box is gone once answered: the check box is read as it changes.
        auto checked = std::make_shared<bool>(false);
        QObject::connect(applyToAll, &QCheckBox::toggled, applyToAll, [checked](bool on) { *checked = on; });
        const QList<QAbstractButton*> buttons{rename, skip, replace, cancelAll};
        const int chosen = co_await explorerAlertPresent(box, buttons, window);
        using explorer::ConflictChoice;
        const ConflictChoice choice = chosen == 0   ? ConflictChoice::rename
                                      : chosen == 1 ? ConflictChoice::skip
                                      : chosen == 2 ? ConflictChoice::overwrite
                                                    : ConflictChoice::cancelAll;
        co_return ConflictAnswer{choice, *checked};
    }

    QCoro::Task<bool> confirmPermanentDelete(QPointer<QWidget> window, qsizetype count,
                                             std::optional<QString> note) override
    {
        QString informative = text("explorer.delete.confirmMessage");
        if (note)
            informative += u' ' + *note;
        QMessageBox* box = explorerAlertBox("explorer.alert.deletePermanently", QMessageBox::Critical,
                                            L::count("explorer.delete.confirmTitle", count), informative);
        QPushButton* remove = explorerAlertButton(box, "explorer.delete.confirmButton", QMessageBox::DestructiveRole,
                                                  "explorer.delete.confirm");
        QPushButton* cancel =
            explorerAlertButton(box, "explorer.dialog.cancel", QMessageBox::RejectRole, "explorer.alert.cancel");
        explorerAlertNeverDefault(remove);
        box->setDefaultButton(cancel);
        box->setEscapeButton(cancel);
        const QList<QAbstractButton*> buttons{remove, cancel};
        co_return co_await explorerAlertPresent(box, buttons, window) == 0;
    }

    QCoro::Task<bool> askDeleteBrokenShortcut(QPointer<QWidget> window, QString name, bool inTrash) override
    {
        QString informative = text("explorer.shortcut.broken.message").arg(name);
        if (!inTrash)
            informative += u' ' + text("explorer.shortcut.broken.trashNote");
        QMessageBox* box = explorerAlertBox("explorer.alert.brokenShortcut", QMessageBox::Warning,
                                            text("explorer.shortcut.broken.title"), informative);
        QPushButton* remove = explorerAlertButton(box, "explorer.shortcut.broken.delete", QMessageBox::DestructiveRole,
                                                  "explorer.shortcut.broken.delete");
        QPushButton* cancel =
            explorerAlertButton(box, "explorer.dialog.cancel", QMessageBox::RejectRole, "explorer.alert.cancel");
        explorerAlertNeverDefault(remove);
        box->setDefaultButton(cancel);
        box->setEscapeButton(cancel);
        const QList<QAbstractButton*> buttons{remove, cancel};
        co_return co_await explorerAlertPresent(box, buttons, window) == 0;
    }

    QCoro::Task<bool> askFullDiskAccess(QPointer<QWidget> window) override
    {
        QMessageBox* box =
            explorerAlertBox("explorer.alert.trashAccess", QMessageBox::Warning, text("explorer.trash.noAccess.title"),
                             text("explorer.trash.noAccess.alert"));
        QPushButton* cancel =
            explorerAlertButton(box, "explorer.dialog.cancel", QMessageBox::RejectRole, "explorer.alert.cancel");
        box->setDefaultButton(cancel);
        box->setEscapeButton(cancel);
        const QList<QAbstractButton*> buttons{cancel};
        co_await explorerAlertPresent(box, buttons, window);
        co_return false;
    }

    QCoro::Task<> showRestoreWithoutOrigin(QPointer<QWidget> window, QString name) override
    {
        QMessageBox* box = explorerAlertBox("explorer.alert.restoreWithoutOrigin", QMessageBox::Warning,
                                            text("explorer.restore.noOrigin.title").arg(name),
                                            text("explorer.restore.noOrigin.message"));
        QPushButton* ok = explorerAlertButton(box, "explorer.dialog.ok", QMessageBox::AcceptRole, "explorer.alert.ok");
        box->setDefaultButton(ok);
        box->setEscapeButton(ok);
        const QList<QAbstractButton*> buttons{ok};
        co_await explorerAlertPresent(box, buttons, window);
    }

    QCoro::Task<> showReport(QPointer<QWidget> window, ReportAlert report) override
    {
        QMessageBox* box = explorerAlertBox("explorer.alert.report", QMessageBox::Warning, report.title,
                                            L::count("explorer.report.failed", report.rows.size()));
        QPushButton* ok = explorerAlertButton(box, "explorer.dialog.ok", QMessageBox::AcceptRole, "explorer.alert.ok");
        box->setDefaultButton(ok);
        box->setEscapeButton(ok);
        // The list goes in last: the box lays itself out anew whenever its texts change.
        auto* list = new OperationReportView(std::move(report.rows), report.skippedCount);
        if (auto* grid = qobject_cast<QGridLayout*>(box->layout())) {
            auto* buttons = box->findChild<QDialogButtonBox*>();
            const int row = grid->rowCount();
            if (buttons)
                grid->removeWidget(buttons);
            // Under the message, in its column, so the texts take the list's width.
            int textColumn = 1;
            if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
                int r = 0, c = 0, rs = 0, cs = 0;
                if (const int index = grid->indexOf(label); index >= 0) {
                    grid->getItemPosition(index, &r, &c, &rs, &cs);
                    textColumn = c;
                }
            }
            grid->addWidget(list, row, textColumn);
            if (buttons)
                grid->addWidget(buttons, row + 1, 0, 1, grid->columnCount());
        }
        const QList<QAbstractButton*> buttons{ok};
        co_await explorerAlertPresent(box, buttons, window);
    }

    QCoro::Task<std::optional<QString>> askShortcutTarget(QPointer<QWidget> window,
                                                          std::shared_ptr<const explorer::FileSystemService> fs,
                                                          QString current, QString home, QString initial) override
    {
        QMessageBox* box = explorerAlertBox("explorer.newShortcut", QMessageBox::Information,
                                            text("explorer.newShortcut.title"), text("explorer.newShortcut.message"));
        QPushButton* create = explorerAlertButton(box, "explorer.newShortcut.create", QMessageBox::AcceptRole,
                                                  "explorer.newShortcut.create");
        QPushButton* cancel =
            explorerAlertButton(box, "explorer.dialog.cancel", QMessageBox::RejectRole, "explorer.newShortcut.cancel");
        box->setDefaultButton(create);
        box->setEscapeButton(cancel);
        auto* field = new PathField(std::move(fs), std::move(current), std::move(home));
        field->setText(initial);
        if (auto* grid = qobject_cast<QGridLayout*>(box->layout())) {
            auto* buttons = box->findChild<QDialogButtonBox*>();
            const int row = grid->rowCount();
            if (buttons)
                grid->removeWidget(buttons);
            grid->addWidget(field, row, 1);
            if (buttons)
                grid->addWidget(buttons, row + 1, 0, 1, grid->columnCount());
        }
        field->setFocus();
        // Read as the box closes: it is deleted with its answer.
        QString typed = initial;
        QObject::connect(field, &QLineEdit::textChanged, field, [&typed](const QString& now) { typed = now; });
        const QList<QAbstractButton*> buttons{create, cancel};
        const int answer = co_await explorerAlertPresent(box, buttons, window);
        if (answer != 0)
            co_return std::nullopt;
        co_return typed;
    }

    QCoro::Task<std::optional<QString>> chooseApplication(QPointer<QWidget> window, QList<ApplicationChoice> choices,
                                                          QString note) override
    {
        QMessageBox* box = explorerAlertBox("explorer.openWith.chooser", QMessageBox::NoIcon,
                                            text("explorer.openWith.chooseTitle"), note);
        QPushButton* open = explorerAlertButton(box, "explorer.openWith.choosePrompt", QMessageBox::AcceptRole,
                                                "explorer.openWith.open");
        QPushButton* cancel =
            explorerAlertButton(box, "explorer.dialog.cancel", QMessageBox::RejectRole, "explorer.openWith.cancel");
        box->setDefaultButton(open);
        box->setEscapeButton(cancel);
        auto* list = new QListWidget;
        list->setObjectName(QStringLiteral("explorer.openWith.list"));
        list->setAccessibleName(text("explorer.openWith.chooseTitle"));
        list->setIconSize(QSize(16, 16));
        // Icons as the rest of the suite makes them, without a window service.
        windowkit::ApplicationIcons icons(nullptr);
        for (const ApplicationChoice& choice : std::as_const(choices)) {
            auto* item = new QListWidgetItem(choice.name, list);
            item->setData(Qt::UserRole, choice.id);
            if (const auto image = icons.forDesktopId(choice.id))
                item->setIcon(QIcon(QPixmap::fromImage(*image)));
        }
        if (list->count() > 0)
            list->setCurrentRow(0);
        open->setEnabled(list->count() > 0);
        QObject::connect(list, &QListWidget::itemDoubleClicked, open, &QPushButton::click);
        if (auto* grid = qobject_cast<QGridLayout*>(box->layout())) {
            auto* buttons = box->findChild<QDialogButtonBox*>();
            const int row = grid->rowCount();
            if (buttons)
                grid->removeWidget(buttons);
            grid->addWidget(list, row, 0, 1, grid->columnCount());
            if (buttons)
                grid->addWidget(buttons, row + 1, 0, 1, grid->columnCount());
        }
        // Read before the box (and the list in it) is deleted with the answer.
        QPointer<QListWidget> guard(list);
        std::optional<QString> current;
        QObject::connect(list, &QListWidget::currentItemChanged, list, [&current](QListWidgetItem* item) {
            current = item ? std::optional(item->data(Qt::UserRole).toString()) : std::nullopt;
        });
        if (list->currentItem())
            current = list->currentItem()->data(Qt::UserRole).toString();
        const QList<QAbstractButton*> buttons{open, cancel};
        const int answer = co_await explorerAlertPresent(box, buttons, window);
        if (answer != 0)
            co_return std::nullopt;
        co_return current;
    }

    QCoro::Task<std::optional<QString>> chooseFolder(QPointer<QWidget> window, QString start,
                                                     FolderChooserTexts texts) override
    {
        // Qt's own dialog: a portal's cannot hang on the window as a sheet.
        auto* panel = new ui::SuiteFileDialog(window ? window->window() : nullptr);
        panel->setObjectName(QStringLiteral("explorer.transfer.chooser"));
        panel->setOption(QFileDialog::DontUseNativeDialog);
        panel->setOption(QFileDialog::ShowDirsOnly);
        panel->setFileMode(QFileDialog::Directory);
        panel->setAcceptMode(QFileDialog::AcceptOpen);
        // Said now and again at each change of language.
        ui::followSuiteLocale(*panel, [texts = std::move(texts)](QFileDialog& dialog) {
            const QString title = texts.title ? texts.title() : QString();
            dialog.setWindowTitle(title);
            dialog.setAccessibleName(title);
            if (texts.button)
                dialog.setLabelText(QFileDialog::Accept, texts.button());
        });
        panel->setFolder(start);
        panel->setWindowModality(SheetQuestion::canShowOver(window) ? Qt::WindowModal : Qt::ApplicationModal);
        auto promise = std::make_shared<QPromise<std::optional<QString>>>();
        promise->start();
        QFuture<std::optional<QString>> chosen = promise->future();
        QObject::connect(panel, &QDialog::finished, panel, [panel, promise](int result) {
            const QStringList files = panel->chosenFiles();
            std::optional<QString> folder;
            if (result == QDialog::Accepted && !files.isEmpty() && !files.first().isEmpty())
                folder = files.first();
            promise->addResult(folder);
            promise->finish();
            panel->deleteLater();
        });
        // A panel deleted unanswered (its window went) is a cancel.
        QObject::connect(panel, &QObject::destroyed, [promise] {
            if (!promise->future().isFinished()) {
                promise->addResult(std::nullopt);
                promise->finish();
            }
        });
        if (window)
            QObject::connect(window, &QObject::destroyed, panel, &QObject::deleteLater);
        panel->open();
        co_return co_await chosen;
    }
};

}  // namespace

std::shared_ptr<ExplorerDialogs> ExplorerDialogs::windowModal()
{
    return std::make_shared<WindowModalExplorerDialogs>();
}

}  // namespace qv::explorerapp
