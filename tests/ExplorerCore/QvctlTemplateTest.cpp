// qvctl explorer template, icon-choices, quick-actions and quick-action-command.
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "ExplorerQvctl.h"
#include "QvTestPaths.h"

namespace {

using qv::explorer::test::Outcome;

/// Settings and data in folders of the test's own, so that its records touch no other test.
Outcome qvctlAtHome(const QTemporaryDir& home, const QStringList& args)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"XDG_CONFIG_HOME"_qs, home.path() + u"/config"_qs);
    env.insert(u"XDG_DATA_HOME"_qs, home.path() + u"/data"_qs);
    p.setProcessEnvironment(env);
    p.start(QVCTL_PATH, QStringList{QStringLiteral("explorer")} + args);
    EXPECT_TRUE(p.waitForFinished(60000));
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()).trimmed()};
}

TEST(QvctlTemplateTest, TemplatesAreRecordedResolvedAppliedAndCleared)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString top = home.path() + u"/top"_qs;
    ASSERT_TRUE(QDir().mkpath(top + u"/a/b"_qs));
    ASSERT_TRUE(QDir().mkpath(top + u"/c"_qs));

    EXPECT_EQ(qvctlAtHome(home, {u"template"_qs, u"set"_qs, top, u"music"_qs}).out, u"attribute"_qs);
    EXPECT_EQ(qvctlAtHome(home, {u"template"_qs, u"sort"_qs, top, u"size"_qs, u"desc"_qs}).out, u"attribute"_qs);
    EXPECT_EQ(
        qvctlAtHome(home, {u"template"_qs, u"resolve"_qs, top + u"/a/b"_qs}).out,
        u"{\"origin\":\""_qs + top
            + u"\",\"ownSort\":null,\"sort\":{\"field\":\"size\",\"ascending\":false},\"template\":\"music\"}"_qs);
    const Outcome applied = qvctlAtHome(home, {u"template"_qs, u"apply"_qs, top, u"pictures"_qs});
    EXPECT_EQ(applied.exitCode, 0);
    EXPECT_TRUE(applied.out.startsWith(u"progress "_qs)) << applied.out.toStdString();
    EXPECT_TRUE(applied.out.endsWith(u"{\"cancelled\":false,\"failed\":0,\"fellBack\":0,\"written\":3}"_qs))
        << applied.out.toStdString();
    EXPECT_TRUE(qvctlAtHome(home, {u"template"_qs, u"resolve"_qs, top + u"/a/b"_qs}).out.contains(u"\"pictures\""_qs));
    EXPECT_EQ(qvctlAtHome(home, {u"template"_qs, u"set"_qs, top, u"none"_qs}).out, u"attribute"_qs) << "the sort stays";
    EXPECT_EQ(qvctlAtHome(home, {u"template"_qs, u"clear"_qs, top}).out, u"done"_qs);
    EXPECT_EQ(qvctlAtHome(home, {u"template"_qs, u"resolve"_qs, top}).out, u"none"_qs);
    EXPECT_EQ(qvctlAtHome(home, {u"template"_qs, u"set"_qs, top, u"Music"_qs}).exitCode, 2);
    EXPECT_EQ(qvctlAtHome(home, {u"template"_qs, u"sort"_qs, top, u"size"_qs, u"up"_qs}).exitCode, 2);
}

TEST(QvctlTemplateTest, IconChoicesAndQuickActions)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QStringList icons = qvctlAtHome(home, {u"icon-choices"_qs}).out.split(u'\n');
    ASSERT_EQ(icons.size(), 14);
    EXPECT_EQ(
        icons.first(),
        u"{\"symbol\":\"doc.text.fill\",\"tint\":\"blue\",\"titleKey\":\"explorer.folderIcon.doc-text-fill\"}"_qs);

    const QString actions = home.path() + u"/data/quorvelle/quick-actions"_qs;
    ASSERT_TRUE(QDir().mkpath(actions));
    QFile entry(actions + u"/zip.desktop"_qs);
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
    entry.write("[Desktop Entry]\nType=Application\nName=Zip it\nMimeType=application/octet-stream;\n"
                "Exec=\"/usr/bin/zip tool\" -q %F\n");
    entry.close();
    EXPECT_EQ(qvctlAtHome(home, {u"quick-actions"_qs}).out,
              u"{\"exec\":[\"/usr/bin/zip tool\",\"-q\",\"%F\"],\"path\":\""_qs + actions
                  + u"/zip.desktop\",\"title\":\"Zip it\",\"types\":[\"application/octet-stream\"]}"_qs);
    EXPECT_EQ(qvctlAtHome(home, {u"quick-actions"_qs, u"--dir"_qs, home.path()}).out, QString());
    EXPECT_EQ(
        qvctlAtHome(home, {u"quick-action-command"_qs, actions + u"/zip.desktop"_qs, u"/a b"_qs, u"/c\nd"_qs}).out,
        u"[\"/usr/bin/zip tool\",\"-q\",\"/a b\",\"/c\\nd\"]"_qs);
    EXPECT_EQ(qvctlAtHome(home, {u"quick-action-command"_qs, home.path() + u"/none.desktop"_qs, u"/x"_qs}).exitCode, 1);
}

}  // namespace
