#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "Common/WaitUntil.h"
#include "ExplorerApp/QuickActionRunner.h"
#include "ExplorerApp/RecordingExplorerDialogs.h"
#include "ExplorerCore/QuickActions.h"
#include "Platform/FileNameCodec.h"
#include "QuorvelleCore/Foundation/FileNameCodec.h"
#include "QuorvelleCore/Foundation/L.h"

namespace qv::explorerapp {

namespace {

/// A quick action whose Exec runs a fixture script with the files.
std::optional<explorer::QuickAction> quickActionFixture(const QTemporaryDir& root, const QByteArray& script,
                                                        const QByteArray& exec = "%F")
{
    const QString program = root.filePath("action.sh");
    QFile file(program);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return std::nullopt;
    file.write("#!/bin/sh\n" + script + "\n");
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString entry = root.filePath("Reduzir imagens.desktop");
    QFile desktop(entry);
    if (!desktop.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return std::nullopt;
    desktop.write("[Desktop Entry]\nType=Application\nName=Reduzir imagens\nMimeType=image/png;\nExec="
                  + program.toUtf8() + ' ' + exec + "\n");
    desktop.close();
    return explorer::QuickActions::read(entry);
}

std::optional<std::pair<QString, QString>>
runQuickActionAndWait(const explorer::QuickAction& action, const QStringList& paths, RecordingExplorerDialogs& dialogs)
{
    bool finished = false;
    std::optional<std::pair<QString, QString>> shown;
    QuickActionRunner::run(action, paths, nullptr, std::shared_ptr<ExplorerDialogs>(&dialogs, [](auto*) {}),
                           [&](std::optional<std::pair<QString, QString>> alert) {
                               shown = std::move(alert);
                               finished = true;
                           });
    EXPECT_TRUE(qv::test::waitUntil([&] { return finished; }));
    return shown;
}

}  // namespace

// The failure rules: success shows nothing whatever the error output; a failure shows its output run together and
// cut at 400 characters, or the short message without any; a program that cannot start shows the system's reason.
TEST(QuickActionRunnerTest, FailuresShowOneAlertAndSuccessNone)
{
    QTemporaryDir root;
    struct Case {
        const char* what;
        QByteArray script;
        std::optional<QString> key;
        QString detail;
    };
    const QString longCut = QString(399, u'x') + u'…';
    const Case cases[] = {
        {"success with warnings", "echo 'aviso: lento' >&2; echo saída; exit 0", std::nullopt, {}},
        {"exit 1 without output", "echo only-stdout; exit 1", "explorer.quickAction.failed", {}},
        {"exit 1 with blanks only", "printf ' \\n\\t\\n' >&2; exit 1", "explorer.quickAction.failed", {}},
        {"three lines", "printf 'um\\ndois\\ntrês\\n' >&2; exit 2", "explorer.quickAction.failedWithOutput",
         "umdoistrês"},
        {"a thousand characters", "printf '%1000s' '' | tr ' ' x >&2; exit 1", "explorer.quickAction.failedWithOutput",
         longCut},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto action = quickActionFixture(root, c.script);
        ASSERT_TRUE(action);
        RecordingExplorerDialogs dialogs;
        const auto shown = runQuickActionAndWait(*action, {root.filePath("a.png")}, dialogs);
        ASSERT_EQ(shown.has_value(), c.key.has_value());
        if (!shown) {
            EXPECT_TRUE(dialogs.asked.isEmpty());
            continue;
        }
        EXPECT_EQ(shown->first, *c.key);
        const QString expected =
            c.detail.isEmpty() ? L::string(*c.key).arg(action->title) : L::string(*c.key).arg(action->title, c.detail);
        EXPECT_EQ(shown->second, expected);
        EXPECT_EQ(dialogs.asked, QStringList{QStringLiteral("error: ") + expected});
    }
    auto missing = quickActionFixture(root, "exit 0");
    ASSERT_TRUE(missing);
    missing->exec.first() = root.filePath("gone.sh");
    RecordingExplorerDialogs dialogs;
    const auto shown = runQuickActionAndWait(*missing, {root.filePath("a.png")}, dialogs);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->first, "explorer.quickAction.failedWithOutput");
    EXPECT_TRUE(shown->second.contains(qt_error_string(ENOENT))) << shown->second.toStdString();
}

// Files are arguments, never lines of input: a name holding a line feed, or bytes that are not UTF-8, is one path;
// with %f the action runs once per file and stops at the first failure.
TEST(QuickActionRunnerTest, EachFileIsOneArgumentUnderItsExactBytes)
{
    QTemporaryDir root;
    const QByteArray dump = qv::FileNameCodec::encode(root.filePath("dump"));
    const QList<QByteArray> names{qv::FileNameCodec::encode(root.path()) + "/foto\nnova.png",
                                  qv::FileNameCodec::encode(root.path()) + "/caf\xe9 \xff.png"};
    const auto cleanup = qScopeGuard([&] {
        for (const QByteArray& name : names)
            ::unlink(name.constData());
    });
    QStringList paths;
    for (const QByteArray& name : names) {
        const int fd = ::open(name.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        ::close(fd);
        paths.append(FileNameCodec::decode(name));
    }
    const auto all = quickActionFixture(root, "printf '%s\\0' \"$@\" > '" + dump + "'; read line && exit 9; exit 0");
    ASSERT_TRUE(all);
    RecordingExplorerDialogs dialogs;
    EXPECT_FALSE(runQuickActionAndWait(*all, paths, dialogs)) << "standard input is empty";
    QFile file(QFile::decodeName(dump));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), names.join('\0') + '\0');
    file.close();

    const auto each = quickActionFixture(root, "printf '%s\\0' \"$1\" >> '" + dump + "'; exit 4", "%f");
    ASSERT_TRUE(each);
    QFile::remove(QFile::decodeName(dump));
    const auto shown = runQuickActionAndWait(*each, paths, dialogs);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->first, "explorer.quickAction.failed");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), names.first() + '\0') << "the second run never started";
}

}  // namespace qv::explorerapp
