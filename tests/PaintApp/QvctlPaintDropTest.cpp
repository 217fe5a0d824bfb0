#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include "QvTestPaths.h"

namespace {

QJsonObject drop(const QStringList& args)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.start(QVCTL_PATH, QStringList{QStringLiteral("paint"), QStringLiteral("drop")} + args);
    EXPECT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

}  // namespace

// The format seen while dragging, the source the drop resolves and the action the window's state gives.
TEST(QvctlPaintDropTest, FormatSourceAndAction)
{
    QTemporaryDir dir;
    QFile png(dir.filePath(QStringLiteral("data.png")));
    ASSERT_TRUE(png.open(QIODevice::WriteOnly));
    png.write("12345");
    png.close();
    const QString uri = QStringLiteral("file:///tmp/notes.txt\r\nfile:///tmp/Photo.JPG\r\n");
    struct Case {
        const char* name;
        QStringList args;
        const char* json;
    };
    const Case cases[] = {
        {"file opens",
         {QStringLiteral("--uri-list"), uri},
         R"({"action":"open","format":"jpeg","source":{"kind":"file","path":"/tmp/Photo.JPG"}})"},
        {"data pastes into a changed document",
         {QStringLiteral("--png"), png.fileName(), QStringLiteral("--dirty")},
         R"({"action":"paste","format":"png","source":{"bytes":5,"format":"png","kind":"data"}})"},
        {"data pastes into a document with a file",
         {QStringLiteral("--tiff"), png.fileName(), QStringLiteral("--has-file")},
         R"({"action":"paste","format":"tiff","source":{"bytes":5,"format":"tiff","kind":"data"}})"},
        {"busy refuses",
         {QStringLiteral("--png"), png.fileName(), QStringLiteral("--busy")},
         R"({"action":"reject","format":"png","source":null})"},
        {"other image data arrives as a file",
         {QStringLiteral("--promise"), QStringLiteral("text/x-log,image/jpeg,image/gif")},
         R"({"action":"open","format":"jpeg","source":{"format":"jpeg","kind":"promise","types":["image/jpeg"]}})"},
        {"PNG data is no promise",
         {QStringLiteral("--promise"), QStringLiteral("image/gif,image/png"), QStringLiteral("--dirty")},
         R"({"action":"paste","format":"png","source":{"bytes":0,"format":"png","kind":"data"}})"},
        {"no image type promised",
         {QStringLiteral("--promise"), QStringLiteral("text/x-log,application/x-nothing-known")},
         R"({"action":"reject","format":null,"source":null})"},
        {"nothing an image",
         {QStringLiteral("--uri-list"), QStringLiteral("file:///tmp/notes.txt")},
         R"({"action":"reject","format":null,"source":null})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(drop(c.args), QJsonDocument::fromJson(c.json).object());
    }
}
