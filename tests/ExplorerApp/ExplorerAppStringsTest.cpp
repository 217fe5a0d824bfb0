#include <QSet>
#include <QStringList>

#include <gtest/gtest.h>

#include "ExplorerApp/OperationReportRow.h"
#include "QuorvelleCore/Foundation/EnumTable.h"
#include "QuorvelleCore/Foundation/L.h"

// Every key the runner, its sheet, its report and the alerts look up has wording in both tables, with the same
// placeholders.
TEST(ExplorerAppStrings, EveryKeyHasWordingInBothTables)
{
    QStringList keys{
        "explorer.dialog.errorTitle",
        "explorer.dialog.ok",
        "explorer.dialog.cancel",
        "explorer.openWith.chooseOther",
        "explorer.newShortcut.title",
        "explorer.newShortcut.message",
        "explorer.newShortcut.create",
        "explorer.newShortcut.placeholder",
        "explorer.newShortcut.volumeRoot",
        "explorer.newShortcut.empty",
        "explorer.newShortcut.notFound",
        "explorer.quickAction.failed",
        "explorer.quickAction.failedWithOutput",
        "explorer.openWith.chooseTitle",
        "explorer.openWith.choosePrompt",
        "explorer.conflict.title",
        "explorer.conflict.message",
        "explorer.conflict.rename",
        "explorer.conflict.skip",
        "explorer.conflict.replace",
        "explorer.conflict.cancelAll",
        "explorer.conflict.applyToAll",
        "explorer.delete.confirmTitle",
        "explorer.delete.confirmMessage",
        "explorer.delete.confirmButton",
        "explorer.shortcut.broken.title",
        "explorer.shortcut.broken.message",
        "explorer.shortcut.broken.trashNote",
        "explorer.shortcut.broken.delete",
        "explorer.trash.noAccess.title",
        "explorer.trash.noAccess.alert",
        "explorer.trash.openSettings",
        "explorer.restore.noOrigin.title",
        "explorer.restore.noOrigin.message",
        "explorer.report.failed",
        "explorer.report.skipped",
        "explorer.report.list",
        "explorer.progress.cancel",
        "explorer.progress.cancelling",
        "explorer.progress.sendingToDevice",
        "explorer.progress.sendingToDevice.item",
        "explorer.progress.item",
        "explorer.operation.copy",
        "explorer.operation.move",
        "explorer.operation.trash",
        "explorer.operation.deletePermanently",
        "explorer.operation.restore",
        "explorer.operation.archive",
        "explorer.operation.undo",
        "explorer.operation.redo",
        "explorer.undo.copy",
        "explorer.undo.move",
        "explorer.undo.trash",
        "explorer.undo.restore",
        "explorer.undo.compress",
    };
    for (const auto error : qv::allCases<qv::explorer::OperationError>())
        keys.append(qv::explorerapp::messageKey(error));
    const QSet<QString> pt = qv::L::allKeys(qv::L::bundle(), QStringLiteral("pt-BR"));
    const QSet<QString> en = qv::L::allKeys(qv::L::bundle(), QStringLiteral("en"));
    for (const QString& key : keys) {
        SCOPED_TRACE(qPrintable(key));
        ASSERT_TRUE(pt.contains(key));
        ASSERT_TRUE(en.contains(key));
        const QString ptText = qv::L::string(key, QStringLiteral("pt-BR"));
        const QString enText = qv::L::string(key, QStringLiteral("en"));
        for (int n = 1; n <= 3; ++n) {
            const QString placeholder = QStringLiteral("%%1").arg(n);
            EXPECT_EQ(ptText.contains(placeholder), enText.contains(placeholder)) << n;
        }
    }
}

// The explorer's English keeps to the table's one spelling, the American, so that a window never shows
// "Favorites" in its tree beside "Add to Favourites" in its menus.
TEST(ExplorerAppStrings, EnglishTextsKeepOneSpelling)
{
    const QStringList british{"favour", "colour", "organis", "minimis", "maximis", "customis",
                              "behaviour", "centre", "recognis", "licence", "analys", "optimis"};
    const QString english = QStringLiteral("en");
    for (const QString& key : qv::L::allKeys(qv::L::bundle(), english)) {
        if (!key.startsWith(QStringLiteral("explorer.")))
            continue;
        const QString text = qv::L::string(key, english);
        for (const QString& form : british)
            EXPECT_FALSE(text.contains(form, Qt::CaseInsensitive)) << key.toStdString() << ": " << text.toStdString();
    }
}
