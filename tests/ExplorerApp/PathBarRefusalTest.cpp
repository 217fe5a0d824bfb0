// Return on a typed path that is not there or may not be opened: the bar asks the window to say why, naming the text
// as typed; the field keeps it, and nothing navigates.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <vector>

#include <QCoreApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "Common/AsNobody.h"
#include "ExplorerApp/PathBarView.h"
#include "ExplorerApp/PathCommit.h"
#include "ExplorerApp/PathField.h"
#include "ExplorerCore/DiskFileSystem.h"
#include "Platform/FileNameCodec.h"
#include "QuorvelleCore/Foundation/L.h"

namespace {

using qv::explorerapp::PathBarView;
using qv::explorerapp::PathCommit;

struct RefusalCase {
    QString typed;
    /// The message's key; none when Return goes to the path.
    const char* key;
    /// The path as the message names it.
    QString shown;
};

QString bytes(const QByteArray& name)
{
    return qv::FileNameCodec::decode(name);
}

[[nodiscard]] bool makeItem(const QString& path, bool folder, mode_t mode)
{
    const QByteArray native = qv::FileNameCodec::encode(path);
    if (folder) {
        if (::mkdir(native.constData(), 0755) != 0)
            return false;
    } else {
        FILE* f = ::fopen(native.constData(), "w");
        if (!f)
            return false;
        ::fclose(f);
    }
    return ::chmod(native.constData(), mode) == 0;
}

/// Types each case into a path bar showing `root` and presses Return.
void expectRefusals(const QString& root, const std::vector<RefusalCase>& cases)
{
    auto fs = std::make_shared<const qv::explorer::DiskFileSystem>(qv::explorer::DiskFileSystem::Environment::system());
    PathBarView bar(fs, QStringLiteral("Estação"), QStringLiteral("/.quorvelle-this-computer"), root, std::nullopt);
    int beeps = 0;
    bar.setBeep([&] { ++beeps; });
    bar.resize(600, 28);
    bar.QWidget::show();
    for (const RefusalCase& c : cases) {
        const std::string name = qv::FileNameCodec::encode(c.typed).toStdString();
        bar.show(root);
        bar.beginEditing();
        bar.field()->setText(c.typed);
        QSignalSpy navigate(&bar, &PathBarView::navigateRequested);
        QSignalSpy refused(&bar, &PathBarView::pathRefused);
        QTest::keyClick(bar.field(), Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !navigate.isEmpty() || !refused.isEmpty(); }, 5000)) << name;
        if (!c.key) {
            EXPECT_TRUE(refused.isEmpty()) << name << ": " << qPrintable(refused.value(0).value(0).toString());
            EXPECT_EQ(navigate.size(), 1) << name;
            continue;
        }
        EXPECT_TRUE(navigate.isEmpty()) << name;
        ASSERT_EQ(refused.size(), 1) << name;
        EXPECT_EQ(refused[0][0].toString(), qv::L::text(c.key).arg(c.shown)) << name;
        EXPECT_TRUE(bar.isEditing()) << name;
        EXPECT_FALSE(bar.isResolving()) << name;
        EXPECT_EQ(bar.field()->text(), c.typed) << name;
        EXPECT_EQ(bar.folder(), root) << name;
    }
    // A path that names something is told, never only beeped at.
    EXPECT_EQ(beeps, 0);
}

TEST(ExplorerPathRefusalTest, aPathThatIsNotThereIsToldNamingItAsTyped)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString root = dir.path();
    ASSERT_TRUE(makeItem(root + QStringLiteral("/Documentos"), true, 0755));
    ASSERT_TRUE(makeItem(root + QStringLiteral("/Dossiê.txt"), false, 0644));
    ASSERT_EQ(::symlink("nenhum-lugar", qv::FileNameCodec::encode(QString(root + QStringLiteral("/quebrado"))).constData()),
              0);
    const QString longName(300, u'x');
    const char* missing = "explorer.pathBar.missing";
    const std::vector<RefusalCase> cases = {
        {QStringLiteral("nada-aqui"), missing, QStringLiteral("nada-aqui")},
        {QStringLiteral("  sumiu/também/nada  "), missing, QStringLiteral("sumiu/também/nada")},
        // A file whose folder exists, taken for a folder.
        {QStringLiteral("Dossiê.txt/dentro"), missing, QStringLiteral("Dossiê.txt/dentro")},
        {bytes("caf\xe9-sumiu"), missing, QStringLiteral("caf\uFFFD-sumiu")},
        {QStringLiteral("linha\nsumiu"), missing, QStringLiteral("linha\u240Asumiu")},
        {QStringLiteral("~/nada"), missing, QStringLiteral("~/nada")},
        {QStringLiteral("quebrado"), missing, QStringLiteral("quebrado")},
        {longName, "explorer.pathBar.unopenable", longName},
        {QStringLiteral("Documentos"), nullptr, {}},
        {QStringLiteral("Dossiê.txt"), nullptr, {}},
    };
    expectRefusals(root, cases);
}

/// The items the unprivileged check looks at, made by their owner. Modes deny their owner too, so the check holds
/// for a user who owns them (not root) and for one who does not (nobody, under root).
[[nodiscard]] bool makeLockedItems(const QString& root)
{
    return makeItem(root + QStringLiteral("/fechada"), true, 0755)
           && makeItem(root + QStringLiteral("/fechada/dentro"), true, 0755)
           && ::chmod(qv::FileNameCodec::encode(QString(root + QStringLiteral("/fechada"))).constData(), 0) == 0
           && makeItem(root + QStringLiteral("/segredo.txt"), false, 0)
           // Its names may be read, but none of its items looked at.
           && makeItem(root + QStringLiteral("/só-nomes"), true, 0444)
           && makeItem(root + bytes("/tranca-\xe9"), true, 0)
           && makeItem(root + QStringLiteral("/aberta"), true, 0755);
}

void unlockItems(const QString& root)
{
    for (const QString& name : {QStringLiteral("/fechada"), QStringLiteral("/só-nomes"), bytes("/tranca-\xe9")})
        (void)::chmod(qv::FileNameCodec::encode(QString(root + name)).constData(), 0755);
    // QTemporaryDir cannot remove a name that is not UTF-8.
    (void)::rmdir(qv::FileNameCodec::encode(QString(root + bytes("/tranca-\xe9"))).constData());
}

void expectLockedRefusals(const QString& root)
{
    ASSERT_NE(::geteuid(), 0u);
    const char* denied = "explorer.pathBar.denied";
    expectRefusals(root, {
                             {QStringLiteral("fechada"), denied, QStringLiteral("fechada")},
                             {QStringLiteral("fechada/dentro"), denied, QStringLiteral("fechada/dentro")},
                             {root + QStringLiteral("/segredo.txt"), denied, root + QStringLiteral("/segredo.txt")},
                             {QStringLiteral("só-nomes"), denied, QStringLiteral("só-nomes")},
                             {bytes("tranca-\xe9"), denied, QStringLiteral("tranca-\uFFFD")},
                             {QStringLiteral("aberta"), nullptr, {}},
                         });
}

// Run as an unprivileged user: as root, every item could be opened and the check would pass for nothing.
TEST(ExplorerPathRefusalUnprivilegedTest, anItemTheUserMayNotOpenIsToldAndTheWindowStays)
{
    const QByteArray child = qgetenv("QV_PATHBAR_LOCKED");
    if (!child.isEmpty()) {
        expectLockedRefusals(QString::fromLocal8Bit(child));
        return;
    }
    QTemporaryDir dir(QStringLiteral("/tmp/qv-pathrefusal-XXXXXX"));
    ASSERT_TRUE(dir.isValid());
    const QString root = dir.path();
    ASSERT_EQ(::chmod(qv::FileNameCodec::encode(root).constData(), 0755), 0);
    ASSERT_TRUE(makeLockedItems(root));
    if (::geteuid() != 0) {
        expectLockedRefusals(root);
        unlockItems(root);
        return;
    }
    qv::test::expectPassesAsNobody(QStringLiteral("ExplorerPathRefusalUnprivilegedTest.*"),
                                   {{QStringLiteral("QV_PATHBAR_LOCKED"), root}});
    unlockItems(root);
}

}  // namespace
