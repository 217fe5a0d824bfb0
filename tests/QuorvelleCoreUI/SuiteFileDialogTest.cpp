#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLocale>
#include <QMimeDatabase>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTreeView>

#include <gtest/gtest.h>

#include "Common/WaitUntil.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCoreUI/SuiteFileDialog.h"

namespace qv::ui {
namespace {

// A Portuguese suite on a system whose locale writes otherwise (C): the dialog's list gives a folder's kind, a
// file's size and its date as Portuguese writes them, not as the system does.
TEST(SuiteFileDialogTest, TheListSpeaksTheSuitesLanguageOverTheSystemsLocale)
{
    const std::optional<QString> before = L::preferredLanguage();
    L::setPreferredLanguage(QStringLiteral("pt-BR"));
    L::applyLocale();
    const auto restore = qScopeGuard([&] {
        L::setPreferredLanguage(before);
        L::applyLocale();
    });
    const QLocale suite = L::locale();
    ASSERT_EQ(suite.language(), QLocale::Portuguese);
    const QDateTime when(QDate(2024, 3, 5), QTime(14, 7));
    constexpr qint64 kBytes = 1536;
    ASSERT_NE(QLocale::system().toString(when, QLocale::ShortFormat), suite.toString(when, QLocale::ShortFormat))
        << "the test runs with a system locale other than Portuguese (LC_ALL=C)";
    ASSERT_NE(QLocale::system().formattedDataSize(kBytes), suite.formattedDataSize(kBytes));

    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    ASSERT_TRUE(QDir(home.path()).mkdir(QStringLiteral("Fotos")));
    QFile note(home.filePath(QStringLiteral("nota.txt")));
    ASSERT_TRUE(note.open(QIODevice::WriteOnly));
    ASSERT_EQ(note.write(QByteArray(kBytes, 'a')), kBytes);
    // Written out first: a later flush would date the file now.
    ASSERT_TRUE(note.flush());
    ASSERT_TRUE(note.setFileTime(when, QFileDevice::FileModificationTime));
    note.close();

    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    followSuiteLocale(dialog);
    dialog.setDirectory(home.path());
    auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    ASSERT_NE(view, nullptr);
    const QAbstractItemModel* model = view->model();
    // The cell of the row named `name` in `column`, empty while the model has not read it.
    const auto cell = [&](const QString& name, int column) {
        const QModelIndex root = view->rootIndex();
        for (int row = 0; row < model->rowCount(root); ++row)
            if (model->index(row, 0, root).data().toString() == name)
                return model->index(row, column, root).data().toString();
        return QString();
    };
    const struct {
        const char* what;
        QString name;
        int column;
        QString want;
    } cases[] = {
        {"a folder's kind", QStringLiteral("Fotos"), 2,
         L::string(QStringLiteral("common.fileKind.folder"), QStringLiteral("pt-BR"))},
        {"a file's size", QStringLiteral("nota.txt"), 1, suite.formattedDataSize(kBytes)},
        {"a file's date", QStringLiteral("nota.txt"), 3, suite.toString(when, QLocale::ShortFormat)},
        {"the kind column's title", {}, 2, QStringLiteral("Tipo")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.name.isEmpty()) {
            EXPECT_EQ(model->headerData(c.column, Qt::Horizontal).toString(), c.want);
            continue;
        }
        // The model reads the folder on a thread of its own and tells each change.
        QString shown;
        EXPECT_TRUE(qv::test::waitUntil([&] {
            shown = cell(c.name, c.column);
            return shown == c.want;
        })) << "shown \""
            << shown.toStdString() << "\", want \"" << c.want.toStdString() << '"';
    }
    // A file's kind comes from the MIME database in the default locale's language.
    const QMimeType text = QMimeDatabase().mimeTypeForName(QStringLiteral("text/plain"));
    EXPECT_NE(cell(QStringLiteral("nota.txt"), 2), QStringLiteral("plain text document"));
    EXPECT_EQ(cell(QStringLiteral("nota.txt"), 2), text.comment());
}

// A dialog opened in one language while the suite turns to the other: its list, its column titles, Qt's own texts
// and the caller's texts speak the new language at once, with the dialog still open.
TEST(SuiteFileDialogTest, AnOpenDialogFollowsALanguageChange)
{
    const std::optional<QString> before = L::preferredLanguage();
    const auto restore = qScopeGuard([&] {
        L::setPreferredLanguage(before);
        L::applyLocale();
    });
    const QDateTime when(QDate(2024, 3, 5), QTime(14, 7));
    constexpr qint64 kBytes = 1536;
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    ASSERT_TRUE(QDir(home.path()).mkdir(QStringLiteral("Fotos")));
    QFile note(home.filePath(QStringLiteral("nota.txt")));
    ASSERT_TRUE(note.open(QIODevice::WriteOnly));
    ASSERT_EQ(note.write(QByteArray(kBytes, 'a')), kBytes);
    ASSERT_TRUE(note.flush());
    ASSERT_TRUE(note.setFileTime(when, QFileDevice::FileModificationTime));
    note.close();

    const struct {
        QString from;
        QString to;
    } changes[] = {{QStringLiteral("pt-BR"), QStringLiteral("en")}, {QStringLiteral("en"), QStringLiteral("pt-BR")}};
    for (const auto& change : changes) {
        SCOPED_TRACE(QString(change.from + QStringLiteral(" to ") + change.to).toStdString());
        L::setPreferredLanguage(change.from);
        L::applyLocale();
        QCoreApplication::processEvents();

        QFileDialog dialog;
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        int told = 0;
        followSuiteLocale(dialog, [&told](QFileDialog& d) {
            ++told;
            d.setAccessibleName(L::string(QStringLiteral("notes.menu.open")));
        });
        dialog.setDirectory(home.path());
        auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
        ASSERT_NE(view, nullptr);
        const QAbstractItemModel* model = view->model();
        const auto cell = [&](const QString& name, int column) {
            const QModelIndex root = view->rootIndex();
            for (int row = 0; row < model->rowCount(root); ++row)
                if (model->index(row, 0, root).data().toString() == name)
                    return model->index(row, column, root).data().toString();
            return QString();
        };
        // What the list shows in `language`.
        const auto shows = [&](const QString& language) {
            const QLocale locale = L::locale(language);
            const QStringList want{L::string(QStringLiteral("common.fileKind.folder"), language),
                                   locale.formattedDataSize(kBytes), locale.toString(when, QLocale::ShortFormat)};
            QStringList shown;
            const bool held = qv::test::waitUntil([&] {
                shown = {cell(QStringLiteral("Fotos"), 2), cell(QStringLiteral("nota.txt"), 1),
                         cell(QStringLiteral("nota.txt"), 3)};
                return shown == want;
            });
            EXPECT_TRUE(held) << "shown \"" << shown.join(QStringLiteral("\", \"")).toStdString() << "\", want \""
                              << want.join(QStringLiteral("\", \"")).toStdString() << '"';
            return held;
        };
        ASSERT_TRUE(shows(change.from));
        ASSERT_EQ(told, 1);
        const QString fileKind = cell(QStringLiteral("nota.txt"), 2);
        const QString fromTitle = model->headerData(2, Qt::Horizontal).toString();

        L::setPreferredLanguage(change.to);
        L::applyLocale();
        EXPECT_TRUE(shows(change.to));
        EXPECT_EQ(told, 2) << "the caller's texts were not told of the change once";
        EXPECT_EQ(dialog.accessibleName(), L::string(QStringLiteral("notes.menu.open"), change.to));
        EXPECT_NE(model->headerData(2, Qt::Horizontal).toString(), fromTitle);
        // The file's kind is the MIME type's comment in the new language.
        const QMimeType text = QMimeDatabase().mimeTypeForName(QStringLiteral("text/plain"));
        EXPECT_EQ(cell(QStringLiteral("nota.txt"), 2), text.comment());
        EXPECT_NE(cell(QStringLiteral("nota.txt"), 2), fileKind);
    }
}

}  // namespace
}  // namespace qv::ui
