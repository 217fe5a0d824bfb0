#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "QvTestPaths.h"

namespace {

struct Result {
    int exitCode;
    QString out;
    QString err;
};

/// qvctl dock with `args`, its settings folder inside `dir` when given.
Result dock(QStringList args, const QTemporaryDir* dir = nullptr)
{
    QProcess p;
    if (dir) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir->filePath(QStringLiteral("config")));
        p.setProcessEnvironment(env);
    }
    args.prepend(QStringLiteral("dock"));
    p.start(QVCTL_PATH, args);
    p.waitForFinished(60000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()).trimmed(),
            QString::fromUtf8(p.readAllStandardError())};
}

QString written(const QTemporaryDir& dir, const char* name, const QByteArray& text)
{
    const QString path = dir.filePath(QString::fromLatin1(name));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(text);
    return path;
}

const char kIconA[] =
    R"({"frame":{"x":600,"y":7,"width":56,"height":56},"appName":"A","bundleID":"org.example.A","isRunning":true,"kind":"application"})";

TEST(QvctlDockPreviewTest, HoverScript)
{
    QTemporaryDir dir;
    const QByteArray icon(kIconA);
    const QString script = written(dir, "hover.json",
                                   R"({"config":{"openDwell":0.25,"closeGrace":0.5},"steps":[)"
                                   R"({"pointer":{"icon":)"
                                       + icon + R"(,"at":10}},{"pointer":{"icon":)" + icon
                                       + R"(,"at":10.125}},)"
                                         R"({"pointer":{"icon":)"
                                       + icon
                                       + R"(,"at":10.25}},{"pointer":{"icon":null,"insidePanel":true,"at":11}},)"
                                         R"({"pointer":{"icon":null,"at":"nan"}},{"escape":true}]})");
    const Result r = dock({QStringLiteral("hover"), script});
    ASSERT_EQ(r.exitCode, 0) << qPrintable(r.err);
    // As the icon's own JSON writes it: keys in order.
    const QString a = QStringLiteral(R"({"appName":"A","bundleID":"org.example.A","frame":{"height":56,"width":56,)"
                                     R"("x":600,"y":7},"isRunning":true,"kind":"application"})");
    EXPECT_EQ(r.out.split(u'\n'),
              (QStringList{
                  R"({"output":"none","currentIcon":null,"isOpen":false})",
                  R"({"output":"none","currentIcon":null,"isOpen":false})",
                  R"({"output":"open","icon":)" + a + R"(,"currentIcon":)" + a + R"(,"isOpen":true})",
                  R"({"output":"none","currentIcon":)" + a + R"(,"isOpen":true})",
                  R"({"output":"none","currentIcon":)" + a + R"(,"isOpen":true})",
                  R"({"output":"close","currentIcon":null,"isOpen":false})",
              }));
}

TEST(QvctlDockPreviewTest, Decisions)
{
    QTemporaryDir dir;
    const QString frontmost =
        written(dir, "frontmost.json",
                R"({"current":"A","at":100,"steps":[{"activated":"B","at":105},{"query":104.9},{"query":105},)"
                R"({"query":99},{"activated":null,"at":110},{"query":111}]})");
    const QString doubleClick =
        written(dir, "double.json",
                R"({"steps":[{"icon":"A","clickCount":1,"frontmost":"A"},{"icon":"A","clickCount":2,"frontmost":"A"},)"
                R"({"icon":"B","clickCount":1,"frontmost":"A"},{"icon":"B","clickCount":2,"frontmost":"B"}]})");
    const QString snapshot = R"({"edge":"left","frame":{"x":0,"y":200,"width":70,"height":500},"icons":[],)"
                             R"("screen":{"x":0,"y":0,"width":1440,"height":900},"usableTop":875})";
    struct Case {
        QStringList args;
        QString out;
    };
    const Case cases[] = {
        {{"frontmost", frontmost}, "activated\n\"A\"\n\"B\"\n\"A\"\nactivated\n\"A\""},
        {{"double-click", doubleClick}, "null\n\"A\"\nnull\nnull"},
        {{"placement", "--icon", R"({"x":600,"y":7,"width":56,"height":56})", "--panel", "400x300", "--snapshot",
          R"({"edge":"bottom","frame":{"x":300,"y":0,"width":840,"height":70},"icons":[],)"
          R"("screen":{"x":0,"y":0,"width":1440,"height":900},"usableTop":875})"},
         R"({"labelClearance":42,"gap":50,"maxHeight":540,"frame":{"x":428,"y":120,"width":400,"height":300}})"},
        {{"placement", "--icon", R"({"x":7,"y":400,"width":56,"height":56})", "--panel", "400x700", "--snapshot",
          written(dir, "snapshot.json", snapshot.toUtf8())},
         R"({"labelClearance":42,"gap":50,"maxHeight":540,"frame":{"x":120,"y":158,"width":400,"height":540}})"},
        {{"placement", "--icon", R"({"x":600,"y":7,"width":56,"height":56})", "--panel", "400x300", "--snapshot",
          R"({"edge":"bottom","frame":{"x":300,"y":0,"width":840,"height":70},"icons":[],)"
          R"("screen":{"x":0,"y":0,"width":1440,"height":900},"usableTop":900})",
          "--magnification", "128"},
         R"({"labelClearance":114,"gap":122,"maxHeight":540,"frame":{"x":428,"y":192,"width":400,"height":300}})"},
        {{"panel-size", "--cells", "5", "--available", "1440"}, R"({"width":760,"height":294})"},
        {{"panel-size", "--cells", "0", "--available", "1440"}, R"({"width":16,"height":16})"},
        {{"panel-size", "--cells", "5", "--cell", "90x67.5", "--available", "100"}, R"({"width":106,"height":385.5})"},
        {{"settings", "--decode", R"({"thumbnailSize":250})"},
         R"({"settings":{"openDwell":0.3,"thumbnailSize":250,"includesMinimized":true,"thumbnailActions":["close"],)"
         R"("greenButtonMode":"newSpace"},"cellSize":{"width":250,"height":187.5},)"
         R"("hoverConfig":{"openDwell":0.3,"closeGrace":0.4}})"},
        {{"settings", "--decode", R"({"openDwell":5,"thumbnailActions":[]})", "--raw"},
         R"({"settings":{"openDwell":5,"thumbnailSize":180,"includesMinimized":true,"thumbnailActions":[],)"
         R"("greenButtonMode":"newSpace"},"cellSize":{"width":180,"height":135},)"
         R"("hoverConfig":{"openDwell":2,"closeGrace":0.4}})"},
    };
    for (const Case& c : cases) {
        const Result r = dock(c.args);
        EXPECT_EQ(r.exitCode, 0) << qPrintable(c.args.join(u' ')) << qPrintable(r.err);
        EXPECT_EQ(r.out, c.out) << qPrintable(c.args.join(u' '));
    }
}

TEST(QvctlDockPreviewTest, ARecordSavedByOneProcessIsReadByAnother)
{
    QTemporaryDir dir;
    QProcess put;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    put.setProcessEnvironment(env);
    put.start(QVCTL_PATH,
              {QStringLiteral("prefs"), QStringLiteral("put"), QStringLiteral("dock.settings"),
               QStringLiteral(R"({"openDwell":0.01,"thumbnailSize":1000,"includesMinimized":"yes",)"
                              R"("thumbnailActions":["minimize","Close"],"greenButtonMode":"fillScreen"})")});
    ASSERT_TRUE(put.waitForFinished(60000));
    ASSERT_EQ(put.exitCode(), 0) << put.readAllStandardError().toStdString();

    const Result read = dock({QStringLiteral("settings")}, &dir);
    ASSERT_EQ(read.exitCode, 0) << qPrintable(read.err);
    EXPECT_EQ(
        read.out,
        QStringLiteral(R"({"settings":{"openDwell":0.1,"thumbnailSize":400,"includesMinimized":true,)"
                       R"("thumbnailActions":["minimize","close"],"greenButtonMode":"fillScreen"},)"
                       R"("cellSize":{"width":400,"height":300},"hoverConfig":{"openDwell":0.1,"closeGrace":0.4}})"));
    EXPECT_TRUE(read.err.contains(
        QStringLiteral("preferência 'includesMinimized' ignorada: esperava booleano, encontrou texto")))
        << qPrintable(read.err);

    const Result raw = dock({QStringLiteral("settings"), QStringLiteral("--raw")}, &dir);
    EXPECT_TRUE(raw.out.contains(QStringLiteral(R"("thumbnailActions":["minimize"])"))) << qPrintable(raw.out);
    EXPECT_TRUE(raw.out.contains(QStringLiteral(R"("openDwell":0.01)"))) << qPrintable(raw.out);

    QTemporaryDir empty;
    const Result nothing = dock({QStringLiteral("settings")}, &empty);
    EXPECT_TRUE(nothing.out.startsWith(QStringLiteral(
        R"({"settings":{"openDwell":0.3,"thumbnailSize":180,"includesMinimized":true,"thumbnailActions":["close"])")))
        << qPrintable(nothing.out);
}

TEST(QvctlDockPreviewTest, MalformedInputFails)
{
    QTemporaryDir dir;
    const QString badStep = written(dir, "bad.json", R"({"steps":[{"wiggle":true}]})");
    const QString badTime = written(dir, "time.json", R"({"steps":[{"pointer":{"icon":null,"at":1e300}}]})");
    const QString badIcon = written(dir, "icon.json", R"({"steps":[{"pointer":{"icon":{"frame":1},"at":1}}]})");
    const QString badCount = written(dir, "count.json", R"({"steps":[{"icon":"A","clickCount":1.5}]})");
    const QString notObject = written(dir, "array.json", "[1]");
    const QStringList cases[] = {
        {"hover"},
        {"hover", badStep},
        {"hover", badTime},
        {"hover", badIcon},
        {"hover", notObject},
        {"hover", dir.filePath(QStringLiteral("missing.json"))},
        {"frontmost", badStep},
        {"double-click", badCount},
        {"placement", "--icon", "[1,2]", "--panel", "4x4", "--snapshot", "{}"},
        {"placement", "--icon", R"({"x":0,"y":0,"width":1,"height":1})", "--panel", "0x4", "--snapshot", "{}"},
        {"placement", "--icon", R"({"x":0,"y":0,"width":1,"height":1})", "--panel", "4x4", "--snapshot", "{}"},
        {"panel-size", "--cells", "-1", "--available", "10"},
        {"panel-size", "--cells", "100001", "--available", "10"},
        {"panel-size", "--cells", "3", "--available", "1e300"},
        {"panel-size", "--cells", "3"},
        {"settings", "--decode", "[1]"},
        {"settings", "--extra"},
        {"live", "--idle-thread-expiry", "0"},
        {"live", "--idle-thread-expiry", "nan"},
    };
    for (const QStringList& args : cases) {
        const Result r = dock(args);
        EXPECT_EQ(r.exitCode, 2) << qPrintable(args.join(u' '));
        EXPECT_TRUE(r.err.contains(QStringLiteral("qvctl dock"))) << qPrintable(r.err);
    }
}

}  // namespace
