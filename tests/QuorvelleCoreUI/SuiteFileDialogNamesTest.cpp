// The names typed into the suite's file dialog: several in quotes, a quote inside a name, names that are not UTF-8,
// a name that names no file.
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

#include "Common/WaitUntil.h"
#include "Platform/FileNameCodec.h"
#include "QuorvelleCoreUI/FileNameField.h"
#include "QuorvelleCoreUI/SuiteFileDialog.h"

namespace qv::ui {
namespace {

TEST(FileNameFieldTest, QuotedNamesAreSeveralAndAnyOtherTextIsOne)
{
    struct Case {
        QString text;
        QStringList names;
    };
    const QList<Case> cases{
        {QStringLiteral("nota.txt"), {QStringLiteral("nota.txt")}},
        {QStringLiteral("diga \"oi\".txt"), {QStringLiteral("diga \"oi\".txt")}},
        {QStringLiteral("\"a.txt\" \"minhas notas.txt\""),
         {QStringLiteral("a.txt"), QStringLiteral("minhas notas.txt")}},
        {QStringLiteral("  \"a.txt\"\"ação.txt\"  "), {QStringLiteral("a.txt"), QStringLiteral("ação.txt")}},
        {QStringLiteral("\"diga \\\"oi\\\".txt\" \"barra\\\\\""),
         {QStringLiteral("diga \"oi\".txt"), QStringLiteral("barra\\")}},
        {QStringLiteral("\"a\\b.txt\""), {QStringLiteral("a\\b.txt")}},
        {QStringLiteral("\"aberto.txt"), {QStringLiteral("\"aberto.txt")}},
        {QStringLiteral("\"a.txt\" sobra"), {QStringLiteral("\"a.txt\" sobra")}},
        {QStringLiteral("\"\""), {QStringLiteral("\"\"")}},
        {QStringLiteral("\"a.txt\" \"\""), {QStringLiteral("a.txt")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(FileNameField::names(c.text), c.names);
    }
    // What the field writes reads back as the names written.
    const QList<QStringList> written{
        {QStringLiteral("diga \"oi\".txt")},
        {QStringLiteral("a.txt"), QStringLiteral("b c.txt")},
        {QStringLiteral("diga \"oi\".txt"), QStringLiteral("pasta\\"), QStringLiteral("a\\\"b"), QStringLiteral("ç")},
    };
    for (const QStringList& names : written) {
        SCOPED_TRACE(FileNameField::text(names).toStdString());
        EXPECT_EQ(FileNameField::names(FileNameField::text(names)), names);
    }
}

bool writeNamed(const QByteArray& path)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    return fd >= 0 && ::close(fd) == 0;
}

// A file dialog on a folder holding names with quotes, spaces, accents and a byte that is not UTF-8 (the folder is
// shown through a stand-in): the names typed choose their files, in the order typed, or nothing with a message.
TEST(SuiteFileDialogNamesTest, TypedNamesChooseTheirFilesInOrderOrNothingAndSaySo)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QByteArray root = qv::FileNameCodec::encode(home.path());
    const struct Removed {
        QByteArray root;
        ~Removed()
        {
            std::error_code ignored;
            std::filesystem::remove_all(std::filesystem::path(root.toStdString()), ignored);
        }
    } removed{root + "/notas"};
    const QByteArray folder = root + "/notas";
    ASSERT_EQ(::mkdir(folder.constData(), 0700), 0);
    for (const QByteArray& name :
         {QByteArray("diga \"oi\".txt"), QByteArray("minhas notas.txt"), QByteArray("ação.txt"),
          QByteArray("\"entre aspas\".txt"), QByteArray("caf\xe9.txt")})
        ASSERT_TRUE(writeNamed(folder + '/' + name)) << name.constData();
    const QString odd = FileNameCodec::displayed(FileNameCodec::decode(QByteArray("caf\xe9.txt")));

    struct Case {
        const char* what;
        QFileDialog::FileMode mode;
        QString typed;
        /// The files chosen, by their bytes; none: the choice is refused.
        QList<QByteArray> chosen;
        /// What a message says; empty: none is shown.
        QString said;
    };
    const QList<Case> cases{
        {"several quoted, one with quotes inside",
         QFileDialog::ExistingFiles,
         QStringLiteral("\"diga \\\"oi\\\".txt\" \"minhas notas.txt\" \"ação.txt\""),
         {"diga \"oi\".txt", "minhas notas.txt", "ação.txt"},
         {}},
        {"one name with quotes, not quoted",
         QFileDialog::ExistingFiles,
         QStringLiteral("diga \"oi\".txt"),
         {"diga \"oi\".txt"},
         {}},
        {"a name that itself reads as quoted",
         QFileDialog::ExistingFiles,
         QStringLiteral("\"entre aspas\".txt"),
         {"\"entre aspas\".txt"},
         {}},
        {"a name that is not UTF-8, as it shows",
         QFileDialog::ExistingFiles,
         QStringLiteral("\"%1\" \"ação.txt\"").arg(odd),
         {"caf\xe9.txt", "ação.txt"},
         {}},
        {"one name that names nothing",
         QFileDialog::ExistingFiles,
         QStringLiteral("\"ação.txt\" \"nenhuma.txt\""),
         {},
         QStringLiteral("“nenhuma.txt”")},
        {"several where one is asked for",
         QFileDialog::ExistingFile,
         QStringLiteral("\"ação.txt\" \"minhas notas.txt\""),
         {},
         QStringLiteral("\n")},
        {"a new name with quotes, saved",
         QFileDialog::AnyFile,
         QStringLiteral("diga \"tchau\".txt"),
         {"diga \"tchau\".txt"},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SuiteFileDialog dialog;
        if (c.mode == QFileDialog::AnyFile)
            dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(c.mode);
        dialog.setFolder(FileNameCodec::decode(folder));
        auto* field = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(field, nullptr);
        field->setText(c.typed);
        QString said;
        QTimer::singleShot(0, &dialog, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                said = box->text();
                box->accept();
            }
        });
        QStringList told;
        QObject::connect(&dialog, &SuiteFileDialog::filesChosen, [&](const QStringList& files) { told = files; });
        dialog.accept();
        QList<QByteArray> chosen;
        for (const QString& file : dialog.chosenFiles())
            chosen.append(FileNameCodec::encode(file));
        if (c.chosen.isEmpty()) {
            EXPECT_NE(dialog.result(), QDialog::Accepted);
            EXPECT_TRUE(told.isEmpty());
            EXPECT_EQ(field->text(), c.typed);
            if (c.said == u"\n")
                EXPECT_FALSE(said.isEmpty());
            else
                EXPECT_TRUE(said.contains(c.said)) << said.toStdString();
            EXPECT_FALSE(said.contains(QStringLiteral("ação"))) << said.toStdString();
            continue;
        }
        EXPECT_TRUE(said.isEmpty()) << said.toStdString();
        ASSERT_EQ(dialog.result(), QDialog::Accepted);
        QList<QByteArray> expected;
        for (const QByteArray& name : c.chosen)
            expected.append(folder + '/' + name);
        EXPECT_EQ(chosen, expected) << dialog.chosenFiles().join(u'|').toStdString();
        EXPECT_EQ(told, dialog.chosenFiles());
    }
}

// Files picked together in the list are written into the name field so that they read back, a quote inside a name
// marked, in the order picked; choosing them hands back each.
TEST(SuiteFileDialogNamesTest, FilesPickedInTheListAreWrittenSoThatTheyReadBack)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QByteArray folder = qv::FileNameCodec::encode(home.path());
    for (const QByteArray& name : {QByteArray("a.txt"), QByteArray("diga \"oi\".txt")})
        ASSERT_TRUE(writeNamed(folder + '/' + name)) << name.constData();
    SuiteFileDialog dialog;
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setFolder(home.path());
    auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    auto* field = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(view, nullptr);
    ASSERT_NE(field, nullptr);
    const auto row = [&](const QString& name) {
        QModelIndex found;
        (void)qv::test::waitUntil([&] {
            const QModelIndex root = view->rootIndex();
            for (int i = 0; i < view->model()->rowCount(root); ++i)
                if (const QModelIndex index = view->model()->index(i, 0, root); index.data().toString() == name)
                    found = index;
            return found.isValid();
        });
        return found;
    };
    // Qt writes the field from the list only while it shows, and not while the field has the keys.
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    view->setFocus();
    const QModelIndex quoted = row(QStringLiteral("diga \"oi\".txt"));
    const QModelIndex plain = row(QStringLiteral("a.txt"));
    ASSERT_TRUE(quoted.isValid());
    ASSERT_TRUE(plain.isValid());
    view->selectionModel()->select(quoted, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    view->selectionModel()->select(plain, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    EXPECT_EQ(field->text(), QStringLiteral("\"diga \\\"oi\\\".txt\" \"a.txt\""));
    dialog.accept();
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.chosenFiles(),
              (QStringList{home.filePath(QStringLiteral("diga \"oi\".txt")), home.filePath(QStringLiteral("a.txt"))}));
}

}  // namespace
}  // namespace qv::ui
