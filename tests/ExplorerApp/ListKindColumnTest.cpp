#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "Common/WaitUntil.h"
#include "ExplorerApp/CommonKindTexts.h"
#include "ExplorerApp/ListTableModel.h"
#include "ExplorerApp/ListTableViews.h"
#include "ExplorerApp/ListViewController.h"
#include "ExplorerCore/DiskFileSystem.h"
#include "ExplorerCore/NativePath.h"
#include "QuorvelleCore/Foundation/L.h"

namespace {

using qv::explorer::ListColumn;
using qv::explorerapp::ListCellDelegate;
using qv::explorerapp::ListViewController;

// As the details table lays out a folder of common files on its own (the layout at its defaults, as a new window
// has it), every kind shows whole, in both languages.
TEST(ListKindColumn, CommonKindsShowWholeInBothLanguages)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const char* name : {"notes.txt", "page.html", "readme.md", "table.csv", "main.c", "data.json", "report.pdf",
                             "archive.zip", "script.sh", "letter.odt", "letter.docx", "sheet.xlsx", "photo.png",
                             "photo.jpg", "moving.gif", "drawing.svg", "song.mp3", "movie.mp4"}) {
        QFile file(dir.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QDir(dir.path()).mkdir(u"folder"_qs));
    ASSERT_EQ(::symlink("folder", qv::explorer::native(dir.filePath(u"link"_qs)).constData()), 0);

    const QLocale before;
    for (const char* language : {"en", "pt-BR"}) {
        SCOPED_TRACE(language);
        qv::L::setPreferredLanguage(QString::fromLatin1(language));
        QLocale::setDefault(QLocale(QString::fromLatin1(language)));
        ListViewController::Services services;
        services.fs = std::make_shared<qv::explorer::DiskFileSystem>();
        ListViewController list(std::move(services));
        list.resize(1000, 600);
        QSignalSpy adopted(&list, &ListViewController::listingAdopted);
        list.show(dir.path());
        ASSERT_TRUE(qv::test::waitUntil([&] { return !adopted.isEmpty() && list.hasLoaded(); }));
        ASSERT_EQ(list.model()->rowCount(), 20);

        int section = -1;
        for (int s = 0; s < list.model()->columnCount(); ++s)
            if (list.model()->column(s) == ListColumn::kind)
                section = s;
        ASSERT_GE(section, 0);
        const int room = list.header()->sectionSize(section) - 2 * ListCellDelegate::textInset;
        const QFontMetrics metrics(list.table()->font());
        for (int row = 0; row < list.model()->rowCount(); ++row) {
            const QString kind = list.model()->index(row, section).data().toString();
            ASSERT_FALSE(kind.isEmpty());
            EXPECT_EQ(metrics.elidedText(kind, Qt::ElideMiddle, room).toStdString(), kind.toStdString());
        }
    }
    qv::L::setPreferredLanguage(std::nullopt);
    QLocale::setDefault(before);
}

// The texts made on a worker as the program starts are the ones the window would make, and size the column alike;
// made for one language, they are never taken for another.
TEST(ListKindColumn, KindTextsMadeAheadAreTheSameAndOnlyForTheirLanguage)
{
    using qv::explorerapp::CommonKindTexts;
    const QLocale before;
    const auto kindWidth = [] {
        ListViewController::Services services;
        services.fs = std::make_shared<qv::explorer::DiskFileSystem>();
        ListViewController list(std::move(services));
        for (int s = 0; s < list.model()->columnCount(); ++s)
            if (list.model()->column(s) == ListColumn::kind)
                return list.header()->sectionSize(s);
        return -1;
    };
    for (const char* language : {"pt-BR", "en"}) {
        SCOPED_TRACE(language);
        qv::L::setPreferredLanguage(QString::fromLatin1(language));
        QLocale::setDefault(QLocale(QString::fromLatin1(language)));
        const QLocale locale = qv::L::locale();
        const qv::explorer::KindText::Labels labels;
        const int madeAtOnce = kindWidth();
        EXPECT_EQ(CommonKindTexts::ready(locale, labels), std::nullopt);
        CommonKindTexts::prefetch(locale, labels);
        ASSERT_TRUE(qv::test::waitUntil([&] { return CommonKindTexts::ready(locale, labels).has_value(); }));
        EXPECT_EQ(*CommonKindTexts::ready(locale, labels), CommonKindTexts::make(locale, labels));
        EXPECT_EQ(kindWidth(), madeAtOnce);
    }
    // English texts are ready now; a window in Portuguese makes its own.
    qv::L::setPreferredLanguage(u"pt-BR"_qs);
    QLocale::setDefault(QLocale(u"pt-BR"_qs));
    EXPECT_EQ(CommonKindTexts::ready(qv::L::locale(), qv::explorer::KindText::Labels()), std::nullopt);
    qv::L::setPreferredLanguage(std::nullopt);
    QLocale::setDefault(before);
}

}  // namespace
