#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>

#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "Common/WaitUntil.h"
#include "Platform/FileNameCodec.h"
#include "QuorvelleCore/Foundation/ByteCount.h"
#include "QuorvelleCore/Foundation/ControlPictures.h"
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
    // Its size reads "1,5 MB" in Portuguese and "1.5 MB" in English.
    constexpr qint64 kBytes = 1'500'000;
    ASSERT_NE(QLocale::system().toString(when, QLocale::ShortFormat), suite.toString(when, QLocale::ShortFormat))
        << "the test runs with a system locale other than Portuguese (LC_ALL=C)";
    ASSERT_NE(fileSizeText(kBytes, QLocale::system()), fileSizeText(kBytes, suite));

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
        {"a file's size", QStringLiteral("nota.txt"), 1, fileSizeText(kBytes, suite)},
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
    // Its size reads "1,5 MB" in Portuguese and "1.5 MB" in English.
    constexpr qint64 kBytes = 1'500'000;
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
                                   fileSizeText(kBytes, locale), locale.toString(when, QLocale::ShortFormat)};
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
        // The caller's texts come after Qt's own, queued behind the change: the list may show the new language first.
        EXPECT_TRUE(qv::test::waitUntil([&] { return told >= 2; }));
        EXPECT_EQ(told, 2) << "the caller's texts were not told of the change once";
        EXPECT_EQ(dialog.accessibleName(), L::string(QStringLiteral("notes.menu.open"), change.to));
        EXPECT_NE(model->headerData(2, Qt::Horizontal).toString(), fromTitle);
        // The file's kind is the MIME type's comment in the new language.
        const QMimeType text = QMimeDatabase().mimeTypeForName(QStringLiteral("text/plain"));
        EXPECT_EQ(cell(QStringLiteral("nota.txt"), 2), text.comment());
        EXPECT_NE(cell(QStringLiteral("nota.txt"), 2), fileKind);
    }
}

// The file-type filters of a dialog opened in one language are said in the other once the suite turns to it, those
// made from MIME types by themselves and the caller's own through `relabelNameFilters`; the filter chosen and the
// name typed stay.
TEST(SuiteFileDialogTest, TheFileTypeFiltersFollowALanguageChange)
{
    const std::optional<QString> before = L::preferredLanguage();
    const auto restore = qScopeGuard([&] {
        L::setPreferredLanguage(before);
        L::applyLocale();
    });
    const auto ownWords = [] {
        return QStringList{L::string(QStringLiteral("notes.menu.open")) + QStringLiteral(" (*.txt)"),
                           L::string(QStringLiteral("notes.menu.saveAs")) + QStringLiteral(" (*.text)")};
    };
    const struct {
        const char* what;
        bool mimeTypes;
    } kinds[] = {{"MIME types", true}, {"the caller's words", false}};
    for (const auto& kind : kinds) {
        for (const auto& [from, to] : {std::pair{QStringLiteral("pt-BR"), QStringLiteral("en")},
                                       std::pair{QStringLiteral("en"), QStringLiteral("pt-BR")}}) {
            SCOPED_TRACE(
                QString(QString::fromLatin1(kind.what) + u' ' + from + QStringLiteral(" to ") + to).toStdString());
            L::setPreferredLanguage(from);
            L::applyLocale();
            QCoreApplication::processEvents();
            QFileDialog dialog;
            dialog.setOption(QFileDialog::DontUseNativeDialog);
            dialog.setAcceptMode(QFileDialog::AcceptSave);
            const auto labels = [&] {
                if (!kind.mimeTypes)
                    return ownWords();
                const QMimeType text = QMimeDatabase().mimeTypeForName(QStringLiteral("text/plain"));
                return QStringList{text.comment() + QStringLiteral(" (") + text.globPatterns().join(u' ') + u')',
                                   QFileDialog::tr("All files (*)")};
            };
            if (kind.mimeTypes) {
                followSuiteLocale(dialog);
                dialog.setMimeTypeFilters({QStringLiteral("text/plain"), QStringLiteral("application/octet-stream")});
            } else {
                dialog.setNameFilters(ownWords());
                followSuiteLocale(dialog, [&](QFileDialog& d) { relabelNameFilters(d, ownWords()); });
            }
            auto* box = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
            ASSERT_NE(box, nullptr);
            const auto shown = [&] {
                QStringList items;
                for (int i = 0; i < box->count(); ++i)
                    items << box->itemText(i);
                return items;
            };
            const QStringList fromLabels = labels();
            ASSERT_EQ(shown(), fromLabels);
            dialog.selectNameFilter(fromLabels[1]);
            auto* field = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(field, nullptr);
            field->setText(QStringLiteral("nota.text"));

            L::setPreferredLanguage(to);
            L::applyLocale();
            const QStringList toLabels = labels();
            ASSERT_NE(toLabels, fromLabels) << "the two languages say the filters alike";
            EXPECT_TRUE(qv::test::waitUntil([&] { return shown() == toLabels; }))
                << shown().join(QStringLiteral(" | ")).toStdString();
            EXPECT_EQ(dialog.selectedNameFilter(), toLabels[1]);
            EXPECT_EQ(field->text(), QStringLiteral("nota.text"));
        }
    }
}

// A folder made of its bytes, with a file inside of the same name and ".txt"; false when it could not be made.
bool makeFolderOfBytes(const QByteArray& folder)
{
    if (::mkdir(folder.constData(), 0700) != 0)
        return false;
    const QByteArray name = folder.mid(folder.lastIndexOf('/') + 1) + ".txt";
    const int fd = ::open(QByteArray(folder + '/' + name).constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

// Takes away what a test made under `root`: Qt's own removal leaves out names that are not UTF-8.
struct RemovedAtEnd {
    QByteArray root;
    ~RemovedAtEnd()
    {
        std::error_code ignored;
        std::filesystem::remove_all(std::filesystem::path(root.toStdString()), ignored);
    }
};

// The row of the dialog's list whose name shows `name`, once the model has read it.
QModelIndex rowShowing(QFileDialog& dialog, const QString& name)
{
    auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    if (!view)
        return {};
    QModelIndex found;
    (void)qv::test::waitUntil([&] {
        const QModelIndex root = view->rootIndex();
        for (int row = 0; row < view->model()->rowCount(root); ++row)
            if (const QModelIndex index = view->model()->index(row, 0, root); index.data().toString() == name)
                found = index;
        return found.isValid();
    });
    return found;
}

void select(QFileDialog& dialog, const QModelIndex& row)
{
    auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    view->selectionModel()->select(row, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

const struct NameCase {
    const char* what;
    QByteArray name;
} kNames[] = {
    {"non-ASCII text", QByteArray("Música ç")},
    {"bytes that are not UTF-8", QByteArray("caf\xe9 \xff\xfe")},
    {"a line feed", QByteArray("linha\nnova")},
};

// Saving into a folder whose name holds such bytes: the dialog shows that folder and hands back the path of the
// name typed there, byte for byte.
TEST(SuiteFileDialogTest, ASaveDialogKeepsTheFolderWhateverItsBytes)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const RemovedAtEnd removed{qv::FileNameCodec::encode(home.path())};
    for (const NameCase& c : kNames) {
        SCOPED_TRACE(c.what);
        const QByteArray folder = qv::FileNameCodec::encode(home.path()) + '/' + c.name;
        ASSERT_TRUE(makeFolderOfBytes(folder));
        SuiteFileDialog dialog;
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setFolder(FileNameCodec::decode(folder));
        EXPECT_EQ(FileNameCodec::encode(dialog.folder()), folder);
        // "Look in" names the folder itself, as it shows, on one line (a line feed as its symbol).
        auto* lookIn = dialog.findChild<QComboBox*>(QStringLiteral("lookInCombo"));
        ASSERT_NE(lookIn, nullptr);
        const QString shows = ControlPictures::onOneLine(FileNameCodec::displayed(FileNameCodec::decode(folder)));
        EXPECT_TRUE(qv::test::waitUntil([&] { return lookIn->currentText() == shows; }))
            << lookIn->currentText().toStdString();
        // The folder's own file is listed, under the name it shows.
        EXPECT_TRUE(
            rowShowing(dialog, FileNameCodec::displayed(FileNameCodec::decode(QByteArray(c.name + ".txt")))).isValid());
        auto* field = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(field, nullptr);
        field->setText(QStringLiteral("novo.txt"));
        QStringList told;
        QObject::connect(&dialog, &SuiteFileDialog::filesChosen, [&](const QStringList& files) { told = files; });
        dialog.accept();
        ASSERT_EQ(dialog.result(), QDialog::Accepted);
        ASSERT_EQ(dialog.chosenFiles().size(), 1);
        EXPECT_EQ(FileNameCodec::encode(dialog.chosenFiles().first()), folder + "/novo.txt");
        EXPECT_EQ(told, dialog.chosenFiles());
    }
}

// A folder holding such names lists them as they show; choosing one (a file to open, a folder to choose, a folder
// to go into) hands back or goes to its own bytes.
TEST(SuiteFileDialogTest, NamesOfAnyBytesAreListedAndChosenExactly)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QByteArray root = qv::FileNameCodec::encode(home.path());
    const RemovedAtEnd removed{root};
    for (const NameCase& c : kNames)
        ASSERT_TRUE(makeFolderOfBytes(root + '/' + c.name)) << c.what;
    for (const NameCase& c : kNames) {
        SCOPED_TRACE(c.what);
        const QString shows = FileNameCodec::displayed(FileNameCodec::decode(c.name));
        {
            SuiteFileDialog open;
            open.setFileMode(QFileDialog::ExistingFile);
            open.setFolder(FileNameCodec::decode(QByteArray(root + '/' + c.name)));
            const QModelIndex file = rowShowing(open, shows + QStringLiteral(".txt"));
            ASSERT_TRUE(file.isValid());
            select(open, file);
            open.accept();
            ASSERT_EQ(open.result(), QDialog::Accepted);
            ASSERT_EQ(open.chosenFiles().size(), 1);
            EXPECT_EQ(FileNameCodec::encode(open.chosenFiles().first()), root + '/' + c.name + '/' + c.name + ".txt");
        }
        {
            SuiteFileDialog choose;
            choose.setFileMode(QFileDialog::Directory);
            choose.setOption(QFileDialog::ShowDirsOnly);
            choose.setFolder(FileNameCodec::decode(root));
            const QModelIndex folder = rowShowing(choose, shows);
            ASSERT_TRUE(folder.isValid());
            select(choose, folder);
            choose.accept();
            ASSERT_EQ(choose.result(), QDialog::Accepted);
            ASSERT_EQ(choose.chosenFiles().size(), 1);
            EXPECT_EQ(FileNameCodec::encode(choose.chosenFiles().first()), root + '/' + c.name);
        }
        {
            SuiteFileDialog walk;
            walk.setFolder(FileNameCodec::decode(root));
            const QModelIndex folder = rowShowing(walk, shows);
            ASSERT_TRUE(folder.isValid());
            auto* view = walk.findChild<QTreeView*>(QStringLiteral("treeView"));
            Q_EMIT view->activated(folder);
            EXPECT_TRUE(qv::test::waitUntil([&] {
                return FileNameCodec::encode(walk.folder()) == root + '/' + c.name;
            })) << FileNameCodec::encode(walk.folder()).toStdString();
            EXPECT_TRUE(rowShowing(walk, shows + QStringLiteral(".txt")).isValid());
        }
    }
}

// A folder reached by typing its path in the name field, and the folder a later dialog opens in (the one the last
// dialog showed), list every name they hold, whatever its bytes, and hand back its own bytes.
TEST(SuiteFileDialogTest, ATypedFolderAndTheNextDialogsFolderListEveryName)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QByteArray root = qv::FileNameCodec::encode(home.path());
    const RemovedAtEnd removed{root};
    const QByteArray pictures = root + "/Fotos de férias";
    ASSERT_EQ(::mkdir(pictures.constData(), 0700), 0);
    for (const NameCase& c : kNames) {
        const int fd = ::open(QByteArray(pictures + '/' + c.name + ".txt").constData(), O_WRONLY | O_CREAT, 0600);
        ASSERT_GE(fd, 0) << c.what;
        ::close(fd);
    }
    const auto listsEveryName = [&](SuiteFileDialog& dialog) {
        for (const NameCase& c : kNames) {
            SCOPED_TRACE(c.what);
            const QModelIndex row =
                rowShowing(dialog, FileNameCodec::displayed(FileNameCodec::decode(QByteArray(c.name + ".txt"))));
            ASSERT_TRUE(row.isValid());
            EXPECT_EQ(FileNameCodec::encode(dialog.realPath(row.data(QFileSystemModel::FilePathRole).toString())),
                      pictures + '/' + c.name + ".txt");
        }
    };
    {
        SuiteFileDialog typed;
        typed.setFileMode(QFileDialog::ExistingFile);
        typed.setFolder(FileNameCodec::decode(root));
        auto* field = typed.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(field, nullptr);
        field->setText(FileNameCodec::decode(pictures));
        typed.accept();
        EXPECT_NE(typed.result(), QDialog::Accepted);
        EXPECT_TRUE(qv::test::waitUntil([&] { return FileNameCodec::encode(typed.folder()) == pictures; }))
            << FileNameCodec::encode(typed.folder()).toStdString();
        ASSERT_NO_FATAL_FAILURE(listsEveryName(typed));
    }
    SuiteFileDialog next;
    EXPECT_EQ(FileNameCodec::encode(next.folder()), pictures);
    ASSERT_NO_FATAL_FAILURE(listsEveryName(next));
}

// A suggested name whose bytes are not UTF-8 names a file Qt cannot see: saving over it still asks first, and the
// answer is the file's own path.
TEST(SuiteFileDialogTest, SavingOverANameQtCannotSeeAsksFirst)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QByteArray root = qv::FileNameCodec::encode(home.path());
    const RemovedAtEnd removed{root};
    // The folder "nota\xff" holds "nota\xff.txt".
    ASSERT_TRUE(makeFolderOfBytes(root + "/nota\xff"));
    const QByteArray existing = root + "/nota\xff/nota\xff.txt";
    for (const bool replace : {false, true}) {
        SCOPED_TRACE(replace ? "replaced" : "kept");
        SuiteFileDialog dialog;
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setFolder(FileNameCodec::decode(QByteArray(root + "/nota\xff")));
        dialog.selectFile(FileNameCodec::decode(QByteArray("nota\xff.txt")));
        bool asked = false;
        QTimer::singleShot(0, &dialog, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                asked = true;
                if (QAbstractButton* answer = box->button(replace ? QMessageBox::Yes : QMessageBox::No))
                    answer->click();
            }
        });
        dialog.accept();
        EXPECT_TRUE(asked);
        EXPECT_EQ(dialog.result() == QDialog::Accepted, replace);
        if (replace) {
            ASSERT_EQ(dialog.chosenFiles().size(), 1);
            EXPECT_EQ(FileNameCodec::encode(dialog.chosenFiles().first()), existing);
        }
    }
}

// A folder that cannot be shown (no stand-in can be made for it) is never swapped for another: the dialog refuses
// to answer from the folder it shows instead, saying which folder and why, until the user moves on.
TEST(SuiteFileDialogTest, AFolderThatCannotBeShownIsRefusedNotReplaced)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QByteArray folder = qv::FileNameCodec::encode(home.path()) + "/caf\xe9";
    const RemovedAtEnd removed{folder};
    ASSERT_TRUE(makeFolderOfBytes(folder));
    const QByteArray tmp = qgetenv("TMPDIR");
    const auto restore = qScopeGuard([&] {
        if (tmp.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", tmp);
    });
    // Stand-ins are made under the temporary folder, which is not there.
    qputenv("TMPDIR", qv::FileNameCodec::encode(home.path()) + "/absent");

    SuiteFileDialog dialog;
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFolder(FileNameCodec::decode(folder));
    auto* field = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(field, nullptr);
    field->setText(QStringLiteral("novo.txt"));
    QString said;
    QTimer::singleShot(0, &dialog, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            said = box->text();
            box->reject();
        }
    });
    dialog.accept();
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(said.contains(QStringLiteral("caf\uFFFD"))) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("UTF-8"))) << said.toStdString();
}

// What dialogs of ended processes left in the temporary folder goes at a later start; a running process's folder,
// another user's, a link and names not of the dialogs' pattern stay, and no link is followed.
TEST(SuiteFileDialogTest, AStartRemovesStandInsLeftByEndedProcessesOnly)
{
    QTemporaryDir temporary;
    QTemporaryDir outside;
    ASSERT_TRUE(temporary.isValid() && outside.isValid());
    const QByteArray tmp = FileNameCodec::encode(temporary.path());
    const QByteArray away = FileNameCodec::encode(outside.path());
    const RemovedAtEnd removedTmp{tmp};
    const RemovedAtEnd removedAway{away};
    // What links lead to: nothing of it may go.
    const QByteArray kept = away + "/caf\xe9 \xff linha\nnova";
    ASSERT_TRUE(makeFolderOfBytes(kept));

    // This process's own name: "quorvelle-dialog-BOOT-PIDNAMESPACE-PID-START-XXXXXX".
    const QStringList own = SuiteFileDialog::privateFolderTemplate().split(u'-');
    ASSERT_EQ(own.size(), 7) << "this system cannot tell a process's start";
    QString space = own[3];
    const auto named = [&](const QString& boot, const QString& pid, const QString& start, const char* tail) {
        return QByteArray(QByteArray("quorvelle-dialog-") + boot.toLatin1() + '-' + space.toLatin1() + '-'
                          + pid.toLatin1() + '-' + start.toLatin1() + '-' + tail);
    };
    const QString boot = own[2], pid = own[4], start = own[5];
    const QString laterStart = QString::number(start.toLongLong() + 1);
    // No pid reaches the kernel's highest limit.
    const QString endedPid = QStringLiteral("4194305");
    const QString otherBoot =
        boot == QStringLiteral("000000000000") ? QStringLiteral("111111111111") : QStringLiteral("000000000000");
    // A private folder as a dialog leaves it: a holder with a link to a folder, another with a folder of links.
    const auto makeLeft = [&](const QByteArray& name) {
        const QByteArray root = tmp + '/' + name;
        return ::mkdir(root.constData(), 0700) == 0 && ::mkdir(QByteArray(root + "/1").constData(), 0700) == 0
               && ::symlink(kept.constData(), QByteArray(root + "/1/caf\xef\xbf\xbd").constData()) == 0
               && ::mkdir(QByteArray(root + "/2").constData(), 0700) == 0
               && ::mkdir(QByteArray(root + "/2/linha nova").constData(), 0700) == 0
               && ::symlink(QByteArray(kept + "/x").constData(), QByteArray(root + "/2/linha nova/a\nb").constData())
                      == 0
               && ::symlink(kept.constData(), QByteArray(root + "/2/linha nova/pasta").constData()) == 0;
    };
    const struct {
        const char* what;
        QByteArray name;
        bool removed;
    } cases[] = {
        {"a process that ended", named(boot, endedPid, start, "aB3dE9"), true},
        {"a pid taken again by a later process", named(boot, pid, laterStart, "Qw12Er"), true},
        {"an earlier boot", named(otherBoot, pid, start, "Zx98Yv"), true},
        {"this running process", named(boot, pid, start, "Kk00Ll"), false},
        {"a name of an older kind, whose process nobody knows", QByteArray("quorvelle-dialog-Ab12Cd"), false},
        {"another program's pattern", named(boot, endedPid, start, "aB3dE9").replace("dialog", "dialogs"), false},
    };
    // A process of another pid namespace (a sandbox sharing the folder), whose pids this one cannot see.
    space = own[3] + u'1';
    const QByteArray sandboxed = named(boot, endedPid, start, "Sb0000");
    space = own[3];
    for (const auto& c : cases)
        ASSERT_TRUE(makeLeft(c.name)) << c.what;
    ASSERT_TRUE(makeLeft(sandboxed));
    // A link named as a left folder, leading to a folder of the same shape.
    const QByteArray linkName = named(boot, endedPid, start, "Ln0000");
    const QByteArray linked = away + "/shape";
    ASSERT_EQ(::mkdir(linked.constData(), 0700), 0);
    ASSERT_EQ(::symlink(kept.constData(), QByteArray(linked + "/1").constData()), 0);
    ASSERT_EQ(::symlink(linked.constData(), QByteArray(tmp + '/' + linkName).constData()), 0);
    // A left folder that holds something a dialog never makes: its links go, the rest stays.
    const QByteArray foreign = named(boot, endedPid, start, "Ff0000");
    ASSERT_TRUE(makeLeft(foreign));
    ASSERT_TRUE(makeFolderOfBytes(tmp + '/' + foreign + "/1/nota"));
    // Another user's left folder (the tests run as root, who can make one).
    const QByteArray others = named(boot, endedPid, start, "Ot0000");
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_TRUE(makeLeft(others));
        ASSERT_EQ(::lchown(QByteArray(tmp + '/' + others).constData(), 65534, 65534), 0);
    }

    EXPECT_EQ(SuiteFileDialog::removeLeftStandIns(temporary.path()), 3);

    const auto exists = [](const QByteArray& path) {
        struct stat st {};
        return ::lstat(path.constData(), &st) == 0;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(exists(tmp + '/' + c.name), !c.removed);
        if (!c.removed) {
            EXPECT_TRUE(exists(tmp + '/' + c.name + "/2/linha nova/a\nb"));
        }
    }
    EXPECT_TRUE(exists(tmp + '/' + sandboxed + "/1/caf\xef\xbf\xbd"));
    EXPECT_TRUE(exists(tmp + '/' + linkName));
    EXPECT_TRUE(exists(linked + "/1"));
    EXPECT_TRUE(exists(tmp + '/' + foreign + "/1/nota/nota.txt"));
    EXPECT_FALSE(exists(tmp + '/' + foreign + "/1/caf\xef\xbf\xbd"));
    EXPECT_FALSE(exists(tmp + '/' + foreign + "/2"));
    if (root) {
        EXPECT_TRUE(exists(tmp + '/' + others + "/1/caf\xef\xbf\xbd"));
    }
    EXPECT_TRUE(exists(kept + "/caf\xe9 \xff linha\nnova.txt"));
    EXPECT_EQ(
        std::distance(std::filesystem::directory_iterator(away.toStdString()), std::filesystem::directory_iterator()),
        2);
}

// A dialog's private folder tells its process: a start while the dialog shows a stand-in leaves it be.
TEST(SuiteFileDialogTest, AStartLeavesARunningDialogsStandIns)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const RemovedAtEnd removed{FileNameCodec::encode(home.path())};
    const QByteArray folder = FileNameCodec::encode(home.path()) + "/caf\xe9";
    ASSERT_TRUE(makeFolderOfBytes(folder));
    SuiteFileDialog dialog;
    dialog.setFolder(FileNameCodec::decode(folder));
    const QString shown = dialog.directory().absolutePath();
    ASSERT_TRUE(shown.startsWith(QDir::tempPath() + QStringLiteral("/quorvelle-dialog-"))) << shown.toStdString();
    (void)SuiteFileDialog::removeLeftStandIns(QDir::tempPath());
    EXPECT_TRUE(QFileInfo::exists(shown + QStringLiteral("/caf\uFFFD.txt")));
    EXPECT_EQ(FileNameCodec::encode(dialog.folder()), folder);
}

}  // namespace
}  // namespace qv::ui
