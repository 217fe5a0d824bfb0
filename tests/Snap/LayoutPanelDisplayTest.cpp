// The layout strip on the test session's display, shown by `qvctl snap panel strip` and driven with xdotool.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPixmap>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include "Common/SessionDisplay.h"
#include "QvTestPaths.h"

namespace {

constexpr int kWaitMs = 10'000;
const char kScreen[] = R"({"x":0,"y":25,"width":1440,"height":875})";

QString run(const QString& program, const QStringList& arguments, bool* ok = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    const bool finished =
        process.waitForFinished(kWaitMs) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    if (ok)
        *ok = finished;
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

bool xdotool(const QStringList& arguments)
{
    bool ok = false;
    run(QStringLiteral("xdotool"), arguments, &ok);
    return ok;
}

QString activeWindow()
{
    return run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_ACTIVE_WINDOW")});
}

/// `xwininfo` of one window.
QString windowInfo(qint64 window)
{
    return run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(window)});
}

class Strip final {
public:
    explicit Strip(bool interactive)
    {
        QStringList args{QStringLiteral("snap"),
                         QStringLiteral("panel"),
                         QStringLiteral("strip"),
                         QStringLiteral("--layouts"),
                         QStringLiteral("half-h,thirds,quadrants"),
                         QStringLiteral("--size"),
                         QStringLiteral("large"),
                         QStringLiteral("--position"),
                         QStringLiteral("top"),
                         QStringLiteral("--screen"),
                         QString::fromLatin1(kScreen)};
        if (interactive)
            args.append(QStringLiteral("--interactive"));
        m_process.start(QVCTL_PATH, args);
    }
    ~Strip()
    {
        m_process.kill();
        m_process.waitForFinished(kWaitMs);
    }
    /// The first line: the window and its geometry.
    QJsonObject shown()
    {
        if (!waitForLines(1))
            return {};
        return QJsonDocument::fromJson(m_lines.first().toUtf8()).object();
    }
    bool waitForLines(qsizetype count)
    {
        return QTest::qWaitFor(
            [&] {
                m_pending += m_process.readAllStandardOutput();
                qsizetype end;
                while ((end = m_pending.indexOf('\n')) >= 0) {
                    m_lines.append(QString::fromUtf8(m_pending.left(end)));
                    m_pending.remove(0, end + 1);
                }
                return m_lines.size() >= count;
            },
            kWaitMs);
    }
    bool waitForError(const QByteArray& text)
    {
        return QTest::qWaitFor(
            [&] {
                m_err += m_process.readAllStandardError();
                return m_err.contains(text);
            },
            kWaitMs);
    }
    QStringList lines()
    {
        waitForLines(0);
        return m_lines;
    }

private:
    QProcess m_process;
    QByteArray m_pending;
    QByteArray m_err;
    QStringList m_lines;
};

class LayoutPanelDisplayTest : public ::testing::Test {
protected:
    void SetUp() override { QV_NEEDS_SESSION_DISPLAY(qv::test::xDisplayNamed()); }
};

TEST_F(LayoutPanelDisplayTest, TheDragStripStandsAtTheTopOfItsScreenUnfocusedAndIgnoresEscapeAndClicks)
{
    const QString activeBefore = activeWindow();
    Strip strip(false);
    const QJsonObject shown = strip.shown();
    const QJsonObject geometry = shown.value(QLatin1String("geometry")).toObject();
    // Three large miniatures: 324 × 84, centred on the screen, 12 below its top.
    EXPECT_EQ(geometry, QJsonObject({{"x", 558}, {"y", 37}, {"width", 324}, {"height", 84}}));
    const QString info = windowInfo(shown.value(QLatin1String("window")).toInteger());
    EXPECT_TRUE(info.contains(QStringLiteral("Override Redirect State: yes"))) << info.toStdString();
    EXPECT_TRUE(info.contains(QStringLiteral("Map State: IsViewable")));
    EXPECT_EQ(activeWindow(), activeBefore);
    // A screenshot of the strip, kept with the build for a look: as large as the strip, and not one flat colour.
    const QString folder = qv::test::buildPath(u"test-artifacts");
    QDir().mkpath(folder);
    QImage shot;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            shot = QGuiApplication::primaryScreen()->grabWindow(0, 558, 37, 324, 84).toImage();
            return shot.size() == QSize(324, 84) && shot.pixel(3, 42) != shot.pixel(40, 50);
        },
        kWaitMs));
    EXPECT_TRUE(shot.save(folder + QLatin1String("/snap-layout-strip.png")));
    EXPECT_EQ(QImage(folder + QLatin1String("/snap-layout-strip.png")).size(), QSize(324, 84));
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
    ASSERT_TRUE(xdotool({QStringLiteral("mousemove"), QStringLiteral("300"), QStringLiteral("600"),
                         QStringLiteral("click"), QStringLiteral("1")}));
    ASSERT_TRUE(xdotool({QStringLiteral("mousemove"), QStringLiteral("600"), QStringLiteral("80"),
                         QStringLiteral("click"), QStringLiteral("1")}));  // a zone of the first miniature
    EXPECT_TRUE(strip.waitForLines(2)) << "a zone click is reported in either mode";
    EXPECT_EQ(strip.lines().mid(1), QStringList{QStringLiteral("zoneClick 0 0")})
        << "Escape and the outside click: nothing";
}

TEST_F(LayoutPanelDisplayTest, TheInteractiveStripReportsZonesAndHidesOnEscapeOrAClickOutside)
{
    struct Case {
        const char* name;
        QStringList dismissal;
    };
    const Case cases[] = {
        {"Escape", {QStringLiteral("key"), QStringLiteral("Escape")}},
        {"a click outside",
         {QStringLiteral("mousemove"), QStringLiteral("300"), QStringLiteral("600"), QStringLiteral("click"),
          QStringLiteral("1")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Strip strip(true);
        const QJsonObject shown = strip.shown();
        ASSERT_TRUE(strip.waitForError("keys on"));
        const qint64 window = shown.value(QLatin1String("window")).toInteger();
        ASSERT_TRUE(xdotool({QStringLiteral("mousemove"), QStringLiteral("650"), QStringLiteral("80"),
                             QStringLiteral("click"), QStringLiteral("1")}));  // the right zone of the first miniature
        ASSERT_TRUE(strip.waitForLines(2));
        EXPECT_TRUE(windowInfo(window).contains(QStringLiteral("Map State: IsViewable"))) << "stays up";
        ASSERT_TRUE(xdotool(c.dismissal));
        ASSERT_TRUE(strip.waitForLines(3));
        EXPECT_EQ(strip.lines().mid(1), QStringList({QStringLiteral("zoneClick 0 1"), QStringLiteral("dismiss")}));
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return windowInfo(window).contains(QStringLiteral("Map State: IsUnMapped")); }, kWaitMs));
    }
}

TEST_F(LayoutPanelDisplayTest, ThePreviewLetsClicksThroughAndHidesOnADegenerateFrame)
{
    QProcess client;
    client.start(QV_TESTWIN_PATH,
                 {QStringLiteral("--log-events"), QStringLiteral("--geometry"), QStringLiteral("400x300+300+300")});
    QByteArray clientOut;
    const auto clientSaid = [&](const QByteArray& text) {
        return QTest::qWaitFor(
            [&] {
                clientOut += client.readAllStandardOutput();
                return clientOut.contains(text);
            },
            kWaitMs);
    };
    ASSERT_TRUE(clientSaid("window 0x"));
    const QByteArray window = clientOut.mid(clientOut.indexOf("window 0x") + 7).split('\n').first();
    // The preview's 2-point outline lies over the window; its inside is no part of the preview at all.
    QProcess preview;
    preview.start(QVCTL_PATH,
                  {QStringLiteral("snap"), QStringLiteral("panel"), QStringLiteral("preview"),
                   QStringLiteral(R"({"x":350,"y":350,"width":200,"height":150})"), QStringLiteral("--after"),
                   QStringLiteral(R"({"x":360,"y":360,"width":200,"height":150})"), QStringLiteral("--after"),
                   QStringLiteral(R"({"x":360,"y":360,"width":1,"height":150})")});
    QByteArray lines;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            lines += preview.readAllStandardOutput();
            return lines.count('\n') >= 3;
        },
        kWaitMs));
    const QList<QByteArray> shown = lines.trimmed().split('\n');
    const QJsonObject moved = QJsonDocument::fromJson(shown[1]).object();
    EXPECT_EQ(moved.value(QLatin1String("geometry")).toObject(),
              QJsonObject({{"x", 360}, {"y", 360}, {"width", 200}, {"height", 150}}));
    const qint64 id = moved.value(QLatin1String("window")).toInteger();
    // The last frame is a line: the preview hides.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return windowInfo(id).contains(QStringLiteral("Map State: IsUnMapped")); }, kWaitMs));
    preview.kill();
    preview.waitForFinished(kWaitMs);

    QProcess shownPreview;
    shownPreview.start(QVCTL_PATH, {QStringLiteral("snap"), QStringLiteral("panel"), QStringLiteral("preview"),
                                    QStringLiteral(R"({"x":350,"y":350,"width":200,"height":150})")});
    QByteArray first;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            first += shownPreview.readAllStandardOutput();
            return first.contains('\n');
        },
        kWaitMs));
    const qint64 shownID = QJsonDocument::fromJson(first.trimmed()).object().value(QLatin1String("window")).toInteger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return windowInfo(shownID).contains(QStringLiteral("IsViewable")); }, kWaitMs));
    ASSERT_TRUE(xdotool({QStringLiteral("mousemove"), QStringLiteral("351"), QStringLiteral("400"),
                         QStringLiteral("click"), QStringLiteral("1")}));  // on the outline's left side
    EXPECT_TRUE(clientSaid("button " + window + " 1")) << "the click reached the window below";
    shownPreview.kill();
    shownPreview.waitForFinished(kWaitMs);
    client.kill();
    client.waitForFinished(kWaitMs);
}

}  // namespace
