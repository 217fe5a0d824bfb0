#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "../ImageIO/ImageFixtures.h"
#include "Clipboard/ClipboardItem.h"
#include "Common/SessionDisplay.h"
#include "Common/WaitUntil.h"
#include "Platform/FileNameCodec.h"
#include "QvTestPaths.h"
#include "SessionTools.h"
#include "WindowKitX11/X11WindowService.h"

namespace qv::clipboard {
namespace {

using namespace std::chrono_literals;

using qv::test::waitUntil;
using test::keyOf;
using test::Lines;
using test::movePointer;
using test::run;
using test::xdotool;

QByteArray sha256(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

/// A window's client area on the screen.
std::optional<QRect> clientArea(quint32 window)
{
    const QByteArray info = run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(window)});
    const auto field = [&](const QByteArray& name) -> std::optional<int> {
        const qsizetype at = info.indexOf(name);
        if (at < 0)
            return std::nullopt;
        bool ok = false;
        const int value = info.mid(at + name.size()).split('\n').value(0).trimmed().toInt(&ok);
        return ok ? std::optional(value) : std::nullopt;
    };
    const auto x = field("Absolute upper-left X:");
    const auto y = field("Absolute upper-left Y:");
    const auto w = field("Width:");
    const auto h = field("Height:");
    if (!x || !y || !w || !h)
        return std::nullopt;
    return QRect(*x, *y, *w, *h);
}

/// Whether the unprivileged user can read `path` (CI runs as root).
bool readableByNobody(const QString& path)
{
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    p.start(QStringLiteral("setpriv"), {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                        QStringLiteral("--clear-groups"), QStringLiteral("cat"), path});
    return p.waitForFinished(10'000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

using test::modeOf;

/// What a drop into the text window carried: each type read with the hash of its bytes, and the files of a URI list.
struct Drop {
    QMap<QByteArray, QByteArray> types;
    /// Path, octal mode (or "missing") and hash of each listed file.
    QList<QByteArrayList> files;
};

class ClipboardPanelSessionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QV_NEEDS_SESSION_DISPLAY(qv::test::onXDisplay());
        m_service = windowkit::X11WindowService::create(windowkit::PixelScale(1.0));
        ASSERT_TRUE(m_service);
        ASSERT_TRUE(m_runtime.isValid());
    }

    /// Starts the text window and makes it the active one.
    bool openText(const QStringList& args)
    {
        m_text.reset();
        m_text = std::make_unique<Lines>(TEXTWIN_PATH, args);
        if (!waitUntil([&] { return m_text->textWindow() != 0; }))
            return false;
        const quint32 id = m_text->textWindow();
        return xdotool(QStringLiteral("windowactivate --sync %1").arg(id))
               && waitUntil([&] { return activeIsText() && m_text->has("focus-in"); });
    }
    void TearDown() override { (void)xdotool(QStringLiteral("keyup ctrl keyup alt keyup shift mouseup 1")); }

    /// Moves the text window right of the panel, clear of it.
    std::optional<QRect> placeText()
    {
        const quint32 id = m_text->textWindow();
        if (!xdotool(QStringLiteral("windowmove --sync %1 800 300").arg(id)))
            return std::nullopt;
        std::optional<QRect> area;
        if (!waitUntil([&] { return (area = clientArea(id)) && area->left() >= 700; }))
            return std::nullopt;
        return area;
    }

    /// Presses on `row`, moves past the drag distance in small real steps (a warp is no motion of the hand), carries
    /// the drag over the text window's field and lets go once the source has heard the target's answer: the
    /// target tells a move only after its answer to the one before. Answers the drop.
    std::optional<Drop> dragRowToText(int row, const QRect& text)
    {
        const QRect from = m_rows.value(row);
        if (from.isEmpty())
            return std::nullopt;
        if (!xdotool(QStringLiteral("mousemove %1 %2 mousedown 1").arg(from.left() + 40).arg(from.center().y())))
            return std::nullopt;
        for (int i = 0; i < 8; ++i)
            if (!xdotool(QStringLiteral("mousemove_relative -- 3 0")))
                return std::nullopt;
        const QPoint to = text.center();
        if (!xdotool(QStringLiteral("mousemove %1 %2").arg(to.x() - 4).arg(to.y())))
            return std::nullopt;
        const auto movedOver = [&](qsizetype seen) {
            return waitUntil([&] {
                (void)xdotool(QStringLiteral("mousemove_relative -- 1 0 mousemove_relative -- -1 0"));
                return m_text->count("drag-move") > seen;
            });
        };
        if (!movedOver(0) || !movedOver(m_text->count("drag-move")) || !xdotool(QStringLiteral("mouseup 1")))
            return std::nullopt;
        const auto dropped = [&] {
            const QByteArrayList lines = m_text->lines();
            return std::any_of(lines.begin(), lines.end(),
                               [](const QByteArray& l) { return l.startsWith("dropped "); });
        };
        if (!waitUntil(dropped))
            return std::nullopt;
        Drop drop;
        for (const QByteArray& line : m_text->lines()) {
            const QByteArrayList parts = line.split(' ');
            if (parts.value(0) == "drop" && parts.size() == 4)
                drop.types.insert(parts[1], parts[2]);
            else if (parts.value(0) == "file")
                drop.files.append(parts.mid(1));
        }
        return drop;
    }

    /// Whether the panel's process shows a window besides the panel: its menu. Qt marks its popups as normal
    /// windows here, so the window type cannot tell; a tooltip is the only other window it could be.
    bool menuShown(quint32 panelWindow)
    {
        const QByteArray windows =
            run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                            QStringLiteral("--pid"), QString::number(m_panel->pid())});
        for (const QByteArray& line : windows.split('\n')) {
            const QByteArray id = line.trimmed();
            if (id.isEmpty() || id == "ok" || id.toUInt() == panelWindow)
                continue;
            const QByteArray type = run(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::fromLatin1(id),
                                                                  QStringLiteral("_NET_WM_WINDOW_TYPE")});
            if (!type.isEmpty() && !type.contains("_NET_WM_WINDOW_TYPE_TOOLTIP"))
                return true;
        }
        return false;
    }

    /// The files in the panel's folders of dragged images.
    QStringList dragFiles() const
    {
        QStringList out;
        QDirIterator it(m_runtime.filePath(QStringLiteral("quorvelle/drag")), QDir::Files | QDir::System | QDir::Hidden,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            out.append(it.next());
        return out;
    }

    bool activeIsText()
    {
        const auto focused = m_service->focusedWindow();
        return focused && focused->handle.id == m_text->textWindow();
    }

    /// Starts the panel (every kind of row unless `items` says otherwise) in a runtime folder of its own, with the
    /// texts of the Portuguese table; answers its window id and Qt geometry.
    std::pair<quint32, QRect> showPanel(
        const QString& items = QStringLiteral(R"([{"text":"alpha"},{"text":"beta"},{"text":"https://example.com"},)"
                                              R"({"image":{"bytes":"iVBORw==","size":[640,480]}},)"
                                              R"({"files":["/tmp/a.txt","/tmp/b.txt"]},)"
                                              R"({"oversized":"too big","pinned":true}])"),
        const QStringList& extra = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
        env.remove(QStringLiteral("LC_ALL"));
        env.remove(QStringLiteral("LC_MESSAGES"));
        env.insert(QStringLiteral("LANG"), QStringLiteral("pt_BR.UTF-8"));
        env.insert(QStringLiteral("LANGUAGE"), QStringLiteral("pt_BR"));
        m_panel = std::make_unique<Lines>(QVCTL_PATH,
                                          QStringList{QStringLiteral("clipboard"), QStringLiteral("panel"),
                                                      QStringLiteral("--items"), items, QStringLiteral("--near"),
                                                      QStringLiteral("200,700"), QStringLiteral("--hotkey"),
                                                      QStringLiteral("9,3")}
                                              + extra,
                                          env);
        if (!waitUntil([&] { return !m_panel->objectsWith(QStringLiteral("rows")).isEmpty(); }))
            return {0, {}};
        const QJsonObject first = m_panel->objectsWith(QStringLiteral("window")).first();
        const QJsonArray g = first.value(u"geometry").toArray();
        for (const QJsonValue row : m_panel->objectsWith(QStringLiteral("rows")).first().value(u"rows").toArray()) {
            const QJsonArray r = row.toArray();
            m_rows.append(QRect(r[0].toInt(), r[1].toInt(), r[2].toInt(), r[3].toInt()));
        }
        const quint32 window = quint32(first.value(u"window").toDouble());
        if (!waitUntil([&] {
                return run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(window)})
                    .contains("IsViewable");
            }))
            return {0, {}};
        return {window, QRect(g[0].toInt(), g[1].toInt(), g[2].toInt(), g[3].toInt())};
    }

    std::unique_ptr<windowkit::X11WindowService> m_service;
    QTemporaryDir m_runtime;
    std::unique_ptr<Lines> m_text;
    std::unique_ptr<Lines> m_panel;
    /// The panel's rows on the screen, top-down.
    QList<QRect> m_rows;
};

TEST_F(ClipboardPanelSessionTest, TakesKeysWithoutActivationAndGivesThemBack)
{
    ASSERT_TRUE(openText({QStringLiteral("--log-keys")}));
    const auto [window, geometry] = showPanel();
    ASSERT_NE(window, 0u);
    const QByteArray info = run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(window)});
    EXPECT_TRUE(info.contains("Override Redirect State: yes")) << info.constData();
    EXPECT_TRUE(activeIsText());

    // A screenshot of the rows of every kind, kept with the build for a look.
    const QString folder = qv::test::buildPath(u"test-artifacts");
    QDir().mkpath(folder);
    const QImage shot = QGuiApplication::primaryScreen()->grabWindow(window).toImage();
    ASSERT_EQ(shot.size(), geometry.size());
    ASSERT_TRUE(shot.save(folder + QStringLiteral("/clipboard-panel.png")));
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/clipboard-panel.png")));

    // The hot key's combination, pressed while the panel holds the keyboard, is reported.
    ASSERT_TRUE(xdotool(QStringLiteral("key ctrl+alt+v")));
    EXPECT_TRUE(waitUntil([&] { return !m_panel->objectsWith(QStringLiteral("hotkey")).isEmpty(); }));

    // A click into the text window gives it the keys back; the panel stays.
    const auto textFrame = m_service->focusedWindow()->frame;
    ASSERT_TRUE(movePointer(textFrame.center().toPoint()));
    ASSERT_TRUE(xdotool(QStringLiteral("click 1")));
    ASSERT_TRUE(waitUntil([&] {
        (void)xdotool(QStringLiteral("key x"));
        const QByteArrayList lines = m_text->lines();
        return std::any_of(lines.begin(), lines.end(), [](const QByteArray& l) { return l.startsWith("key 0x78 "); });
    }));
    EXPECT_TRUE(
        run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(window)}).contains("IsViewable"));
    EXPECT_TRUE(activeIsText());

    // A click into the query field takes them again: typing filters, Return chooses what is left.
    ASSERT_TRUE(movePointer(geometry.topLeft() + QPoint(60, 45)));
    ASSERT_TRUE(xdotool(QStringLiteral("click 1")));
    // Keys sent before the panel has handled the click still reach the text window: then the query stays empty.
    bool chose = false;
    for (int attempt = 0; attempt < 3 && !chose; ++attempt) {
        ASSERT_TRUE(xdotool(QStringLiteral("type beta")));
        ASSERT_TRUE(xdotool(QStringLiteral("key Return")));
        chose = waitUntil([&] { return !m_panel->objectsWith(QStringLiteral("choose")).isEmpty(); }, 3s);
    }
    ASSERT_TRUE(chose);
    const QJsonObject chosen = m_panel->objectsWith(QStringLiteral("choose")).first();
    EXPECT_EQ(chosen.value(u"choose").toString(), keyOf(QStringLiteral("beta")));
    EXPECT_FALSE(chosen.value(u"plain").toBool());
}

TEST_F(ClipboardPanelSessionTest, DraggingTheTitleBarReportsOneMove)
{
    ASSERT_TRUE(openText({QStringLiteral("--log-keys")}));
    const auto [window, geometry] = showPanel();
    ASSERT_NE(window, 0u);
    const QPoint grab(geometry.x() + 100, geometry.y() + 10);
    ASSERT_TRUE(movePointer(grab));
    ASSERT_TRUE(xdotool(QStringLiteral("mousedown 1")));
    for (int step = 1; step <= 5; ++step)
        ASSERT_TRUE(movePointer(grab + QPoint(20 * step, 10 * step)));
    ASSERT_TRUE(xdotool(QStringLiteral("mouseup 1")));
    ASSERT_TRUE(waitUntil([&] { return !m_panel->objectsWith(QStringLiteral("move")).isEmpty(); }));
    const QList<QJsonObject> moves = m_panel->objectsWith(QStringLiteral("move"));
    ASSERT_EQ(moves.size(), 1);
    const QJsonArray corner = moves.first().value(u"move").toArray();
    const int primaryHeight = QGuiApplication::primaryScreen()->geometry().height();
    EXPECT_EQ(corner[0].toInt(), geometry.x() + 100);
    EXPECT_EQ(corner[1].toInt(), primaryHeight - (geometry.y() + 50));
}

TEST_F(ClipboardPanelSessionTest, TheRowMenuActsAndTypingFiltersAfterItCloses)
{
    ASSERT_TRUE(openText({QStringLiteral("--log-keys")}));
    const auto [window, geometry] = showPanel();
    ASSERT_NE(window, 0u);
    ASSERT_GE(m_rows.size(), 2);
    const quint32 panel = window;
    const QPoint alpha = m_rows[0].center();
    // No --sync: it waits for a motion that never comes when the pointer is already there (a repeated run).
    ASSERT_TRUE(xdotool(QStringLiteral("mousemove %1 %2 click 3").arg(alpha.x()).arg(alpha.y())));
    ASSERT_TRUE(waitUntil([&] { return menuShown(panel); }));
    // Copy, then (past the separator) pin.
    ASSERT_TRUE(xdotool(QStringLiteral("key Down key Down key Return")));
    ASSERT_TRUE(waitUntil([&] { return !m_panel->objectsWith(QStringLiteral("togglePin")).isEmpty(); }));
    EXPECT_EQ(m_panel->objectsWith(QStringLiteral("togglePin")).first().value(u"togglePin").toString(),
              keyOf(QStringLiteral("alpha")));
    ASSERT_TRUE(waitUntil([&] { return !menuShown(panel); }));
    EXPECT_TRUE(
        run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(window)}).contains("IsViewable"))
        << "pinning leaves the panel open";

    // The field holds the keys again: the query picks beta, not the row the menu was opened on.
    ASSERT_TRUE(xdotool(QStringLiteral("type beta")));
    ASSERT_TRUE(xdotool(QStringLiteral("key Return")));
    ASSERT_TRUE(waitUntil([&] { return !m_panel->objectsWith(QStringLiteral("choose")).isEmpty(); }));
    EXPECT_EQ(m_panel->objectsWith(QStringLiteral("choose")).first().value(u"choose").toString(),
              keyOf(QStringLiteral("beta")));
    const QByteArrayList typed = m_text->lines();
    EXPECT_FALSE(std::any_of(typed.begin(), typed.end(), [](const QByteArray& l) { return l.startsWith("key "); }))
        << "no key reached the text window";
}

TEST_F(ClipboardPanelSessionTest, RowsDragIntoAnotherApplication)
{
    const QByteArray png = image::test::encoded(image::test::patternImage(8, 6), paint::ImageFormat::png);
    const QByteArray rtf("{\\rtf1 \\b bold\\b0  words}");
    const QString items = QStringLiteral(R"([{"text":"alpha"},{"richText":{"rtf":"%1","plain":"bold words"}},)"
                                         R"({"files":["/tmp/qv-a.txt","/tmp/qv-b.txt","/tmp/qv-c.txt"]},)"
                                         R"({"image":{"bytes":"%2","size":[8,6]}}])")
                              .arg(QString::fromLatin1(rtf.toBase64()), QString::fromLatin1(png.toBase64()));
    ASSERT_TRUE(openText({QStringLiteral("--accept-drops")}));
    const auto [window, geometry] = showPanel(items, {QStringLiteral("--drag-format"), QStringLiteral("jpeg")});
    ASSERT_NE(window, 0u);
    ASSERT_EQ(m_rows.size(), 4);
    const auto onlyTexts = [](const Drop& drop) {
        const QList<QByteArray> types = drop.types.keys();
        return std::none_of(types.begin(), types.end(), [](const QByteArray& t) {
            return t.contains("rtf") || t.contains("html") || t.contains("uri") || t.startsWith("image/");
        });
    };

    struct Case {
        const char* name;
        int row;
        QStringList textArgs;
        std::function<void(const Drop&)> check;
    };
    const std::vector<Case> cases{
        {"a text row delivers its text",
         0,
         {QStringLiteral("--accept-drops")},
         [&](const Drop& drop) {
             EXPECT_EQ(drop.types.value("text/plain"), sha256("alpha"));
             EXPECT_TRUE(onlyTexts(drop)) << drop.types.keys().join(' ').constData();
         }},
        {"a rich-text row its plain text only",
         1,
         {QStringLiteral("--accept-drops")},
         [&](const Drop& drop) {
             EXPECT_EQ(drop.types.value("text/plain"), sha256("bold words"));
             EXPECT_TRUE(onlyTexts(drop)) << drop.types.keys().join(' ').constData();
         }},
        {"a files row its first file only",
         2,
         {QStringLiteral("--accept-drops"), QStringLiteral("--drop-types"), QStringLiteral("text/uri-list")},
         [&](const Drop& drop) {
             ASSERT_EQ(drop.files.size(), 1);
             EXPECT_EQ(drop.files[0].value(0), QByteArray("\"/tmp/qv-a.txt\""));
         }},
        {"a target that takes the image data gets the captured bytes and no file is written",
         3,
         {QStringLiteral("--accept-drops"), QStringLiteral("--drop-types"), QStringLiteral("image/png")},
         [&](const Drop& drop) {
             EXPECT_EQ(drop.types.value("image/png"), sha256(png));
             EXPECT_EQ(drop.types.size(), 1);
             EXPECT_TRUE(dragFiles().isEmpty()) << dragFiles().join(u' ').toStdString();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(openText(c.textArgs));
        const auto text = placeText();
        ASSERT_TRUE(text);
        const auto drop = dragRowToText(c.row, *text);
        ASSERT_TRUE(drop);
        c.check(*drop);
    }

    // A target that reads the URI list gets a file in the chosen format under the localized name, private to the
    // user, next to the captured bytes.
    ASSERT_TRUE(openText({QStringLiteral("--accept-drops")}));
    const auto text = placeText();
    ASSERT_TRUE(text);
    const auto drop = dragRowToText(3, *text);
    ASSERT_TRUE(drop);
    EXPECT_EQ(drop->types.value("image/png"), sha256(png));
    ASSERT_EQ(drop->files.size(), 1);
    const QString path = QJsonDocument::fromJson("[" + drop->files[0].value(0) + "]").array().at(0).toString();
    EXPECT_EQ(QFileInfo(path).fileName(), QStringLiteral("Imagem.jpg"));
    EXPECT_EQ(drop->files[0].value(1), QByteArray("0600"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    EXPECT_TRUE(written.startsWith(QByteArray("\xFF\xD8\xFF", 3))) << "JPEG bytes";
    EXPECT_EQ(drop->files[0].value(2), sha256(written));
    const QString folder = QFileInfo(path).path();
    EXPECT_EQ(modeOf(folder), 0700);
    EXPECT_EQ(modeOf(path), 0600);
    if (::geteuid() == 0) {
        // Opened up to the drag folder, the private folder still keeps the user out, and so does the file itself.
        for (const QString& dir : {m_runtime.path(), m_runtime.filePath(QStringLiteral("quorvelle")),
                                   m_runtime.filePath(QStringLiteral("quorvelle/drag"))})
            ASSERT_EQ(::chmod(qv::FileNameCodec::encode(dir).constData(), 0755), 0);
        EXPECT_FALSE(readableByNobody(path));
        ASSERT_EQ(::chmod(qv::FileNameCodec::encode(folder).constData(), 0755), 0);
        EXPECT_FALSE(readableByNobody(path));
        ASSERT_EQ(::chmod(qv::FileNameCodec::encode(path).constData(), 0644), 0);
        EXPECT_TRUE(readableByNobody(path)) << "the same read succeeds once the file is open";
    }

    // The panel's end takes the folder with it.
    ASSERT_TRUE(m_panel->terminate());
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_TRUE(dragFiles().isEmpty());
}

}  // namespace
}  // namespace qv::clipboard
