// The paint program's open panel lists a picture under every extension its format goes by, not only the one new
// files get, and opens it; a name holding a line feed is listed on one line and opens: the whole program running,
// read through the accessibility bus and driven through the X server.
#include <QDir>
#include <QImage>

#include "Common/Journey.h"
#include "Common/SessionDisplay.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QvTestPaths.h"

namespace qv::paintapp {
namespace {

using qv::test::Accessible;
using qv::test::AccessibleState;

QString said(const char* key)
{
    return L::string(QString::fromLatin1(key));
}

struct PictureCase {
    const char* name;
    /// What Qt writes the picture as.
    const char* format;
    QSize size;
};

void PrintTo(const PictureCase& c, std::ostream* out)
{
    *out << c.name;
}

class PaintOpenPanelJourney : public ::testing::TestWithParam<PictureCase> {};

// A user whose pictures are named as other programs name them chooses File > Open…, which offers images, goes to
// their folder, finds the picture listed and opens it: the window shows its size.
TEST_P(PaintOpenPanelJourney, aPictureUnderAnyExtensionOfItsFormatIsListedAndOpens)
{
    QV_NEEDS_SESSION_DISPLAY(qv::test::xDisplayNamed());
    const PictureCase& c = GetParam();

    qv::test::Journey journey;
    ASSERT_TRUE(journey.problem().isEmpty()) << journey.problem().toStdString();
    const QString folder = journey.home() + QStringLiteral("/Fotos de férias");
    ASSERT_TRUE(QDir().mkpath(folder));
    QImage image(c.size, QImage::Format_RGB32);
    image.fill(Qt::darkMagenta);
    ASSERT_TRUE(image.save(folder + u'/' + QString::fromUtf8(c.name), c.format));

    ASSERT_TRUE(journey.start(QV_PAINT_PATH)) << journey.problem().toStdString();
    const Accessible window =
        journey.waitFor(journey.application(), [](const Accessible& a) { return a.role() == u"frame"; });
    ASSERT_FALSE(window.isNull()) << journey.describe();
    ASSERT_TRUE(journey.waitFor([&] { return window.has(AccessibleState::active); })) << journey.describe();
    ASSERT_TRUE(journey.chooseMenuItem(window, {said("paint.menu.file"), said("paint.menu.open")}))
        << journey.describe();
    const Accessible panel = journey.waitFor(journey.application(), [](const Accessible& a) {
        return a.name() == said("paint.menu.open") && a.has(AccessibleState::active);
    });
    ASSERT_FALSE(panel.isNull()) << journey.describe();
    // Its one kind of file says what it is before the extensions.
    const QString kind = said("paint.dialog.images") + QStringLiteral(" (*.png ");
    EXPECT_FALSE(
        journey
            .waitFor(panel, [&](const Accessible& a) { return a.role() == u"combo box" && a.name().startsWith(kind); })
            .isNull())
        << "want \"" << kind.toStdString() << "…\"\n"
        << journey.describe();
    const Accessible field = journey.waitFor(
        panel, [](const Accessible& a) { return a.role() == u"text" && a.has(AccessibleState::focused); });
    ASSERT_FALSE(field.isNull()) << journey.describe();
    ASSERT_TRUE(journey.display().type(folder));
    ASSERT_TRUE(journey.waitFor([&] { return field.text() == folder; })) << journey.describe();
    ASSERT_TRUE(journey.display().keys(QStringLiteral("Return")));

    const QString name = QString::fromUtf8(c.name);
    const Accessible row = journey.waitFor(panel, [&](const Accessible& a) {
        return a.role() == u"tree item" && a.name() == name && a.has(AccessibleState::showing);
    });
    ASSERT_FALSE(row.isNull()) << "want \"" << c.name << "\" listed\n" << journey.describe();
    ASSERT_TRUE(journey.waitFor([&] { return field.text().isEmpty() && field.has(AccessibleState::focused); }))
        << journey.describe();
    ASSERT_TRUE(journey.display().type(name));
    ASSERT_TRUE(journey.waitFor([&] { return field.text() == name; })) << journey.describe();
    ASSERT_TRUE(journey.display().keys(QStringLiteral("Return")));

    const QString size =
        said("paint.status.size").arg(L::locale().toString(c.size.width()), L::locale().toString(c.size.height()));
    EXPECT_FALSE(journey.waitFor(window, [&](const Accessible& a) { return a.description() == size; }).isNull())
        << "want \"" << size.toStdString() << "\"\n"
        << journey.describe();
    EXPECT_TRUE(journey.isRunning());
}

// A picture named with a line feed is listed on one line, drawn just as a picture beside it whose name holds the line
// feed's symbol (U+240A) instead, and chosen there it opens, not the other: its name's bytes are kept. It took two
// lines of the list before.
TEST(PaintOpenPanelNames, aNameWithALineFeedIsListedOnOneLineAndOpens)
{
    QV_NEEDS_SESSION_DISPLAY(qv::test::xDisplayNamed());
    qv::test::Journey journey;
    ASSERT_TRUE(journey.problem().isEmpty()) << journey.problem().toStdString();
    const QString folder = journey.home() + QStringLiteral("/Notas");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString withLineFeed = QStringLiteral("nota\nfinal.png");
    const QString withSymbol = QStringLiteral("nota\u240Afinal.png");
    for (const auto& [name, size] : {std::pair{withLineFeed, QSize(7, 5)}, std::pair{withSymbol, QSize(9, 4)}}) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        ASSERT_TRUE(image.save(folder + u'/' + name, "PNG"));
    }

    ASSERT_TRUE(journey.start(QV_PAINT_PATH)) << journey.problem().toStdString();
    const Accessible window =
        journey.waitFor(journey.application(), [](const Accessible& a) { return a.role() == u"frame"; });
    ASSERT_FALSE(window.isNull()) << journey.describe();
    ASSERT_TRUE(journey.waitFor([&] { return window.has(AccessibleState::active); })) << journey.describe();
    ASSERT_TRUE(journey.chooseMenuItem(window, {said("paint.menu.file"), said("paint.menu.open")}))
        << journey.describe();
    const Accessible panel = journey.waitFor(journey.application(), [](const Accessible& a) {
        return a.name() == said("paint.menu.open") && a.has(AccessibleState::active);
    });
    ASSERT_FALSE(panel.isNull()) << journey.describe();
    const Accessible field = journey.waitFor(
        panel, [](const Accessible& a) { return a.role() == u"text" && a.has(AccessibleState::focused); });
    ASSERT_FALSE(field.isNull()) << journey.describe();
    ASSERT_TRUE(journey.display().type(folder));
    ASSERT_TRUE(journey.waitFor([&] { return field.text() == folder; })) << journey.describe();
    ASSERT_TRUE(journey.display().keys(QStringLiteral("Return")));
    const auto listed = [&](const QString& name) {
        return journey.waitFor(panel, [&](const Accessible& a) {
            return a.role() == u"tree item" && a.name() == name && a.has(AccessibleState::showing);
        });
    };
    const Accessible lineFeedRow = listed(withLineFeed);
    const Accessible symbolRow = listed(withSymbol);
    ASSERT_FALSE(lineFeedRow.isNull() || symbolRow.isNull()) << journey.describe();

    // A click on the panel's margin, off the list, so that no row is drawn as pointed at; it closes the name field's
    // completion list, which Qt leaves open after the folder typed there and which takes the next click.
    const QRect frame = panel.extents();
    journey.display().click(QPoint(frame.left() + 3, frame.bottom() - 3));
    ASSERT_EQ(lineFeedRow.extents().size(), symbolRow.extents().size());
    EXPECT_TRUE(journey.waitFor([&] {
        return journey.display().pixels(lineFeedRow.extents()) == journey.display().pixels(symbolRow.extents());
    })) << "the name with a line feed is not drawn as the one with its symbol";

    // Chosen in the list, the name goes into the name field as it is, and opens.
    journey.display().click(lineFeedRow.center());
    ASSERT_TRUE(journey.waitFor([&] { return lineFeedRow.has(AccessibleState::selected); })) << journey.describe();
    ASSERT_TRUE(journey.display().keys(QStringLiteral("Return")));
    const QString size = said("paint.status.size").arg(L::locale().toString(7), L::locale().toString(5));
    EXPECT_FALSE(journey.waitFor(window, [&](const Accessible& a) { return a.description() == size; }).isNull())
        << "want \"" << size.toStdString() << "\"\n"
        << journey.describe();
    EXPECT_TRUE(journey.isRunning());
}

INSTANTIATE_TEST_SUITE_P(Extensions, PaintOpenPanelJourney,
                         ::testing::Values(PictureCase{"praia.jpeg", "JPEG", QSize(7, 5)},
                                           PictureCase{"digitalizada.tiff", "TIFF", QSize(6, 9)},
                                           PictureCase{"retrato.jpe", "JPEG", QSize(8, 3)},
                                           PictureCase{"desenho.dib", "BMP", QSize(5, 4)}),
                         [](const ::testing::TestParamInfo<PictureCase>& info) {
                             return QString::fromUtf8(info.param.name).replace(u'.', u'_').toStdString();
                         });

}  // namespace
}  // namespace qv::paintapp
