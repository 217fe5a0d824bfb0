// The list of the suite's file dialog sizes its size, kind and date columns to what they show, in the suite's
// language, and gives the name the rest.
#include <QAbstractItemModel>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QScopeGuard>
#include <QScreen>
#include <QStyle>
#include <QTemporaryDir>
#include <QTreeView>

#include <gtest/gtest.h>

#include "Common/WaitUntil.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCoreUI/SuiteFileDialog.h"

namespace qv::ui {
namespace {

bool writeFile(const QString& path, const QByteArray& bytes, qint64 size)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.resize(size) && file.flush();
}

// Each text of the size, kind and date columns that its column cuts, with the widths; "name" when the name column
// is not given the rest of the list's width or has less than the room of twenty characters.
QStringList cutTexts(const QTreeView& view)
{
    const QAbstractItemModel* model = view.model();
    const QModelIndex root = view.rootIndex();
    const int margins = 2 * (view.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &view) + 1);
    QStringList cut;
    for (int column = 1; column < model->columnCount(root); ++column) {
        const QString title = model->headerData(column, Qt::Horizontal).toString();
        if (view.columnWidth(column) < view.header()->sectionSizeHint(column))
            cut << QStringLiteral("title \"%1\"").arg(title);
        for (int row = 0; row < model->rowCount(root); ++row) {
            const QString text = model->index(row, column, root).data().toString();
            const int needed = view.fontMetrics().horizontalAdvance(text) + margins;
            if (view.columnWidth(column) < needed)
                cut << QStringLiteral("\"%1\": %2 < %3").arg(text).arg(view.columnWidth(column)).arg(needed);
        }
    }
    if (view.columnWidth(0) < 20 * view.fontMetrics().averageCharWidth())
        cut << QStringLiteral("name: %1 wide in a dialog %2 wide").arg(view.columnWidth(0)).arg(view.window()->width());
    if (view.header()->length() != view.viewport()->width())
        cut << QStringLiteral("name: the columns take %1 of %2")
                   .arg(view.header()->length())
                   .arg(view.viewport()->width());
    return cut;
}

// A narrow dialog on a folder with a large file, a kind of long name and a date: its columns fit in Portuguese, again
// once the suite turns to English, and again on a folder of short texts only, where they shrink; the dialog grows to
// keep room for the names, never past its screen.
TEST(SuiteFileDialogColumnsTest, TheSizeKindAndDateColumnsFitWhatTheyShow)
{
    const std::optional<QString> before = L::preferredLanguage();
    const auto restore = qScopeGuard([&] {
        L::setPreferredLanguage(before);
        L::applyLocale();
    });
    L::setPreferredLanguage(QStringLiteral("pt-BR"));
    L::applyLocale();
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    ASSERT_TRUE(writeFile(home.filePath(QStringLiteral("filme.mkv")), QByteArray("\x1a\x45\xdf\xa3"), 58'000'000));
    ASSERT_TRUE(writeFile(home.filePath(QStringLiteral("slides.pptx")), QByteArray("PK\x03\x04"), 4));
    ASSERT_TRUE(QDir(home.path()).mkdir(QStringLiteral("pequena")));
    ASSERT_TRUE(writeFile(home.filePath(QStringLiteral("pequena/a")), QByteArray("a"), 1));

    SuiteFileDialog dialog;
    followSuiteLocale(dialog);
    dialog.setFolder(home.path());
    dialog.resize(320, 300);
    dialog.show();
    auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    ASSERT_NE(view, nullptr);
    const QAbstractItemModel* model = view->model();
    // Once the folder is read: each row of `names` says its size and kind (the kind comes last, from Qt's thread).
    const auto fitted = [&](const QStringList& names, QStringList& cut) {
        return qv::test::waitUntil([&] {
            const QModelIndex root = view->rootIndex();
            QStringList read;
            for (int row = 0; row < model->rowCount(root); ++row)
                if (!model->index(row, 2, root).data().toString().isEmpty())
                    read << model->index(row, 0, root).data().toString();
            read.sort();
            cut = cutTexts(*view);
            return read == names && cut.isEmpty();
        });
    };
    // A file's size as the explorer's listing writes it, in the suite's language.
    const auto sizeOf = [&](const QString& name) {
        const QModelIndex root = view->rootIndex();
        for (int row = 0; row < model->rowCount(root); ++row)
            if (model->index(row, 0, root).data().toString() == name)
                return model->index(row, 1, root).data().toString();
        return QString();
    };
    QStringList cut;
    const QStringList names{QStringLiteral("filme.mkv"), QStringLiteral("pequena"), QStringLiteral("slides.pptx")};
    EXPECT_TRUE(fitted(names, cut)) << cut.join(u'\n').toStdString();
    EXPECT_EQ(sizeOf(QStringLiteral("filme.mkv")), QStringLiteral("58,0 MB"));
    const int sizeWidth = view->columnWidth(1);
    const QRect screen = dialog.screen()->availableGeometry();
    EXPECT_LE(dialog.frameGeometry().width(), screen.width());

    L::setPreferredLanguage(QStringLiteral("en"));
    L::applyLocale();
    EXPECT_TRUE(qv::test::waitUntil([&] { return model->headerData(2, Qt::Horizontal).toString() == u"Type"; }));
    EXPECT_TRUE(fitted(names, cut)) << cut.join(u'\n').toStdString();
    EXPECT_TRUE(qv::test::waitUntil([&] { return sizeOf(QStringLiteral("filme.mkv")) == u"58.0 MB"; }))
        << sizeOf(QStringLiteral("filme.mkv")).toStdString();

    dialog.setFolder(home.filePath(QStringLiteral("pequena")));
    EXPECT_TRUE(fitted({QStringLiteral("a")}, cut)) << cut.join(u'\n').toStdString();
    EXPECT_LT(view->columnWidth(1), sizeWidth) << "\"1 byte\" has the room of \"58.0 MB\"";
}

}  // namespace
}  // namespace qv::ui
