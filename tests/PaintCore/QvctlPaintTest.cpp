#include <gtest/gtest.h>

#include <array>

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>

#include "PaintCore/BrushTool.h"
#include "PaintCore/Canvas.h"
#include "PaintCore/FloodFillTool.h"
#include "PaintCore/PaintUndoStack.h"
#include "PaintCore/PencilTool.h"
#include "PaintCore/ToolContext.h"
#include "PaintCore/Transforms.h"
#include "QvctlPaintRunner.h"

using namespace qv::paint;

namespace {

using Outcome = qv::paint::test::QvctlOutcome;

class QvctlPaintTest : public testing::Test {
protected:
    QString write(const QString& name, const QByteArray& content)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return path;
    }

    static Outcome qvctl(const QStringList& args) { return qv::paint::test::runQvctlPaint(args); }

    QTemporaryDir dir;
};

TEST_F(QvctlPaintTest, ReplaysAScriptLikeTheDocument)
{
    const QString script = write(QStringLiteral("s.json"), R"({"steps": [
        {"tool": "pencil", "primary": "ff0000ff", "press": [1, 1], "drag": [[20, 9]]},
        {"tool": "brush", "brushSize": 6, "antialiasing": "medium", "press": [5, 20], "drag": [[30, 25], [12, 4]]},
        {"tool": "fill", "primary": "00ff00ff", "press": [39, 29]},
        {"transform": "rotate", "degrees": 90},
        {"undo": 2}, {"redo": 1}
    ]})");
    const QString png = dir.filePath(QStringLiteral("out.png"));
    const Outcome r = qvctl({QStringLiteral("replay"), script, QStringLiteral("--size"), QStringLiteral("40x30"),
                             QStringLiteral("--out"), png});
    ASSERT_EQ(r.exitCode, 0) << qPrintable(r.err);

    // The same steps through the library.
    auto canvas = std::make_shared<Canvas>(40, 30, RGBA::white);
    PaintUndoStack undo(100);
    ToolContext context;
    context.primary = {255, 0, 0, 255};
    PencilTool pencil;
    pencil.handle(ToolEvent::down(1, 1), *canvas, undo, context);
    pencil.handle(ToolEvent::drag(20, 9), *canvas, undo, context);
    pencil.handle(ToolEvent::up(20, 9), *canvas, undo, context);
    undo.commit();
    context.brushSize = 6;
    context.antialiasing = AntialiasLevel::medium;
    BrushTool brush;
    brush.handle(ToolEvent::down(5, 20), *canvas, undo, context);
    brush.handle(ToolEvent::drag(30, 25), *canvas, undo, context);
    brush.handle(ToolEvent::drag(12, 4), *canvas, undo, context);
    brush.handle(ToolEvent::up(12, 4), *canvas, undo, context);
    undo.commit();
    context.primary = {0, 255, 0, 255};
    FloodFillTool fill;
    fill.handle(ToolEvent::down(39, 29), *canvas, undo, context);
    fill.handle(ToolEvent::up(39, 29), *canvas, undo, context);
    undo.commit();
    const QString afterFill = qv::paint::test::canvasShaLine(*canvas);

    EXPECT_EQ(r.out,
              (QStringList{QStringLiteral("size 40x30"), afterFill, QStringLiteral("undo Pencil"),
                           QStringLiteral("undo Brush"), QStringLiteral("undo Fill"), QStringLiteral("redo Rotate")}));

    QFile file(png);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray head = file.read(24);
    ASSERT_EQ(head.size(), 24);
    EXPECT_TRUE(head.startsWith("\x89PNG\r\n\x1a\n"));
    EXPECT_EQ(head.mid(12, 4), QByteArray("IHDR"));
    EXPECT_EQ(qFromBigEndian<quint32>(head.constData() + 16), 40u);
    EXPECT_EQ(qFromBigEndian<quint32>(head.constData() + 20), 30u);
}

TEST_F(QvctlPaintTest, UndoRedoUndoComesBackToTheSameBytes)
{
    const QByteArray steps = R"({"tool": "airbrush", "seed": "18446744073709551615", "brushSize": 6,
        "press": [10, 10], "drag": [[10, 10], [11, 10], [30, 20]]},
        {"tool": "eraser", "brushTip": "diamond", "brushSize": 5, "press": [0, 0], "drag": [[25, 25]]},
        {"transform": "scale", "width": 20, "height": 60, "smooth": true})";
    const QString a = write(QStringLiteral("a.json"), "{\"steps\": [" + steps + "]}");
    const QString b = write(QStringLiteral("b.json"),
                            "{\"steps\": [" + steps + R"(, {"undo": 3}, {"redo": 3}, {"undo": 2}, {"redo": 2}]})");
    const QString c = write(QStringLiteral("c.json"), "{\"steps\": [" + steps + R"(, {"undo": 3}]})");
    const QStringList size{QStringLiteral("--size"), QStringLiteral("40x30"), QStringLiteral("--fill"),
                           QStringLiteral("204080ff"), QStringLiteral("--out")};
    const Outcome ra =
        qvctl(QStringList{QStringLiteral("replay"), a} + size + QStringList{dir.filePath(QStringLiteral("a.png"))});
    const Outcome rb =
        qvctl(QStringList{QStringLiteral("replay"), b} + size + QStringList{dir.filePath(QStringLiteral("b.png"))});
    const Outcome rc =
        qvctl(QStringList{QStringLiteral("replay"), c} + size + QStringList{dir.filePath(QStringLiteral("c.png"))});
    ASSERT_EQ(ra.exitCode, 0) << qPrintable(ra.err);
    ASSERT_EQ(rb.exitCode, 0) << qPrintable(rb.err);
    ASSERT_EQ(rc.exitCode, 0) << qPrintable(rc.err);
    EXPECT_EQ(ra.out, rb.out);
    EXPECT_EQ(ra.out.first(), QStringLiteral("size 20x60"));
    EXPECT_EQ(rc.out.at(1), qv::paint::test::canvasShaLine(Canvas(40, 30, RGBA{0x20, 0x40, 0x80, 0xff})));
    EXPECT_EQ(rc.out.mid(2), (QStringList{QStringLiteral("redo Airbrush"), QStringLiteral("redo Eraser"),
                                          QStringLiteral("redo Resize")}));
}

TEST_F(QvctlPaintTest, RefusesBadScriptsClearly)
{
    struct Case {
        const char* name;
        QByteArray script;
        const char* message;
        int exitCode = 1;  // a step that fails; a script that is no script is a wrong line
    };
    const std::array cases{
        Case{"not json", "{steps", "is no JSON object", 2},
        Case{"unknown tool", R"({"steps": [{"tool": "spray", "press": [1, 1]}]})", "step 1: unknown tool 'spray'"},
        Case{"far point", R"({"steps": [{"tool": "pencil", "press": [1, 1], "drag": [[5000000, 0]]}]})",
             "step 1: 'drag' must be an integer within"},
        Case{"bad colour", R"({"steps": [{"options": {"primary": "red"}}]})", "step 1: 'primary' must be a colour"},
        Case{"huge scale", R"({"steps": [{"transform": "scale", "width": 20000, "height": 20000}]})",
             "step 1: 20000x20000 is more than 100000000 pixels"},
        Case{"typo", R"({"steps": [{"tool": "pencil", "pres": [1, 1]}]})", "step 1: unknown key 'pres'"},
        Case{"nothing to undo", R"({"steps": [{"undo": 1}]})", "step 1: nothing to undo"},
        Case{"big brush", R"({"steps": [{"tool": "brush", "brushSize": 100000, "press": [1, 1]}]})",
             "step 1: 'brushSize' must be an integer within -1000 ... 1000"},
        // The program's pencil comes in sizes 1 to 4 only.
        Case{"pencil of no size", R"({"steps": [{"tool": "pencil", "pencilSize": 0, "press": [1, 1]}]})",
             "step 1: 'pencilSize' must be an integer within 1 ... 4"},
        Case{"big pencil", R"({"steps": [{"options": {"pencilSize": 5}}]})",
             "step 1: 'pencilSize' must be an integer within 1 ... 4"},
        Case{"negative pencil", R"({"steps": [{"options": {"pencilSize": -1000}}]})",
             "step 1: 'pencilSize' must be an integer within 1 ... 4"},
    };
    const QString png = dir.filePath(QStringLiteral("never.png"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString script = write(QStringLiteral("bad.json"), c.script);
        const Outcome r = qvctl({QStringLiteral("replay"), script, QStringLiteral("--size"), QStringLiteral("10x10"),
                                 QStringLiteral("--out"), png});
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_TRUE(r.err.contains(QString::fromLatin1(c.message))) << qPrintable(r.err);
        EXPECT_TRUE(r.out.isEmpty());
        EXPECT_FALSE(QFile::exists(png));
    }
    EXPECT_EQ(qvctl({QStringLiteral("replay"), QStringLiteral("x.json"), QStringLiteral("--size"),
                     QStringLiteral("0x10"), QStringLiteral("--out"), png})
                  .exitCode,
              2);
    EXPECT_EQ(qvctl({QStringLiteral("replay"), QStringLiteral("x.json")}).exitCode, 2);
    const Outcome help = qvctl({QStringLiteral("--help")});
    EXPECT_EQ(help.exitCode, 0);
    const QString helpText = help.out.join(QLatin1Char('\n'));
    EXPECT_TRUE(helpText.contains(QStringLiteral("\"transform\": \"rotate\"")));
    EXPECT_TRUE(helpText.contains(QStringLiteral("\"pencilSize\": N (default 1, 1 ... 4"))) << qPrintable(helpText);
}

}  // namespace
