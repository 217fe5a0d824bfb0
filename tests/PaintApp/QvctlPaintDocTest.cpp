#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include "../PaintCore/QvctlPaintRunner.h"
#include "QvTestPaths.h"

namespace {

using Outcome = qv::paint::test::QvctlOutcome;
using qv::paint::test::runQvctlPaint;

QJsonObject line(const Outcome& o, qsizetype i)
{
    return i < o.out.size() ? QJsonDocument::fromJson(o.out[i].toUtf8()).object() : QJsonObject{};
}

class QvctlPaintDocTest : public testing::Test {
protected:
    Outcome run(const QByteArray& steps, const QString& size)
    {
        const QString path = dir.filePath(QStringLiteral("script.json"));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("{\"steps\": " + steps + "}");
        f.close();
        return runQvctlPaint({QStringLiteral("doc"), path, QStringLiteral("--size"), size, QStringLiteral("--out"),
                              dir.filePath(QStringLiteral("out.png"))});
    }
    QTemporaryDir dir;
};

TEST_F(QvctlPaintDocTest, PrintsTheDocumentStateAfterEveryStep)
{
    const Outcome o = run(R"([
        {"op": "tool", "tool": "rectangle"},
        {"op": "down", "x": 1, "y": 1}, {"op": "drag", "x": 5, "y": 5}, {"op": "up", "x": 5, "y": 5},
        {"op": "down", "x": 8, "y": 8}, {"op": "up", "x": 8, "y": 8},
        {"op": "undo"},
        {"op": "paste", "x": 20000, "y": 0, "width": 1, "height": 1, "color": "FF0000FF"},
        {"op": "paste", "x": 6, "y": 0, "width": 4, "height": 2, "color": "FF0000FF"},
        {"op": "tool", "tool": "pencil"}
    ])",
                          QStringLiteral("10x10"));
    ASSERT_EQ(o.exitCode, 0);
    ASSERT_EQ(o.out.size(), 10);
    EXPECT_EQ(line(o, 3).value("pending").toString(), "rectangle");
    EXPECT_TRUE(line(o, 3).value("isDirty").toBool());
    EXPECT_EQ(line(o, 3).value("generation").toInt(), 0);
    EXPECT_EQ(line(o, 5).value("undoLabel").toString(), "Rectangle");
    EXPECT_TRUE(line(o, 5).value("pending").isNull());
    EXPECT_TRUE(line(o, 6).value("canRedo").toBool());
    EXPECT_EQ(line(o, 7).value("result").toString(), "tooLarge");
    EXPECT_EQ(line(o, 7).value("sha256"), line(o, 6).value("sha256"));
    EXPECT_EQ(line(o, 7).value("tool").toString(), "rectangle");
    EXPECT_EQ(line(o, 8).value("result").toString(), "pasted");
    EXPECT_EQ(line(o, 8).value("size").toArray(), (QJsonArray{10, 10}));
    EXPECT_EQ(line(o, 8).value("floating").toArray(), (QJsonArray{6, 0, 4, 2}));
    EXPECT_EQ(line(o, 9).value("undoLabel").toString(), "Selection");

    const Outcome pixels =
        runQvctlPaint({QStringLiteral("pixel"), dir.filePath(QStringLiteral("out.png")), QStringLiteral("5"),
                       QStringLiteral("0"), QStringLiteral("2"), QStringLiteral("1")});
    ASSERT_EQ(pixels.exitCode, 0);
    EXPECT_EQ(pixels.out, QStringList{"FFFFFFFF FF0000FF"});
}

TEST_F(QvctlPaintDocTest, RefusesWhatItCannotRun)
{
    struct Case {
        const char* name;
        QStringList args;
    };
    const Case cases[] = {
        {"no size", {QStringLiteral("doc"), QStringLiteral("x.json")}},
        {"an unreadable file", {QStringLiteral("pixel"), QStringLiteral("/nonexistent.png"), "0", "0"}},
        {"a negative coordinate", {QStringLiteral("pixel"), QStringLiteral("a.png"), "-1", "0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NE(runQvctlPaint(c.args).exitCode, 0);
    }
    EXPECT_NE(run(R"([{"op": "fly"}])", QStringLiteral("4x4")).exitCode, 0);
}

}  // namespace
