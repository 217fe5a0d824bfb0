// The image properties sheet: the file's facts, its resolution, unit switches and typed lengths.

#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QDialog>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "Common/WaitUntil.h"
#include "PaintApp/ImagePropertiesAccessory.h"
#include "PaintApp/ImagePropertiesSheet.h"
#include "PaintWindowFixture.h"
#include "Platform/FileNameCodec.h"
#include "QuorvelleCore/Foundation/L.h"

using qv::paint::PixelSize;
using qv::paintapp::ImagePropertiesAccessory;
using qv::paintapp::ImagePropertiesSheet;

namespace {

using qv::paintapp::test::text;

/// The suite's language for one test, whose locale the sheet's numbers follow.
class LanguageScope {
public:
    explicit LanguageScope(const QString& language) { qv::L::setPreferredLanguage(language); }
    ~LanguageScope() { qv::L::setPreferredLanguage(std::nullopt); }
};

class ImagePropertiesSheetTest : public testing::Test {
public:
    QString png(const QString& name, int dpi, int width = 8, int height = 6)
    {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(Qt::white);
        if (dpi > 0) {
            image.setDotsPerMeterX(qRound(dpi / 0.0254));
            image.setDotsPerMeterY(qRound(dpi / 0.0254));
        }
        const QString path = folder.filePath(name);
        EXPECT_TRUE(image.save(path, "PNG"));
        return path;
    }
    /// A file moved to a name whose last byte before ".png" is not UTF-8, as the file-name codec spells it.
    QString notUtf8(const QString& made, const char* stem)
    {
        const QByteArray bytes = qv::FileNameCodec::encode(folder.path()) + '/' + stem + "\xe9.png";
        EXPECT_EQ(std::rename(qv::FileNameCodec::encode(made).constData(), bytes.constData()), 0);
        m_byteNamed.append(bytes);
        return qv::FileNameCodec::decode(bytes);
    }
    ~ImagePropertiesSheetTest() override
    {
        // QTemporaryDir cannot remove names that are not UTF-8.
        for (const QByteArray& bytes : m_byteNamed)
            ::unlink(bytes.constData());
    }
    ImagePropertiesSheet::Input input(qint64 width, qint64 height, std::optional<QString> path = std::nullopt)
    {
        return {width, height, PixelSize{640, 480}, std::move(path)};
    }
    static QLineEdit* field(ImagePropertiesAccessory& a, const char* name)
    {
        return a.findChild<QLineEdit*>(QString::fromLatin1(name));
    }
    static QString shown(ImagePropertiesAccessory& a)
    {
        return field(a, "width")->text() + QLatin1Char('x') + field(a, "height")->text();
    }
    static void chooseUnit(ImagePropertiesAccessory& a, int index)
    {
        a.findChild<QComboBox*>(QStringLiteral("unit"))->setCurrentIndex(index);
    }

    LanguageScope language{QStringLiteral("en")};
    QTemporaryDir folder;
    QList<QByteArray> m_byteNamed;
};

}  // namespace

// Untouched fields keep the stored pixels exactly through unit switches.
TEST_F(ImagePropertiesSheetTest, UnitSwitchesKeepUntouchedFieldsExact)
{
    ImagePropertiesAccessory a(input(800, 600, png("a.png", 300)));
    EXPECT_EQ(a.dpi(), 300);
    EXPECT_EQ(a.findChild<QLabel*>("resolution")->text(), "300");
    EXPECT_EQ(shown(a), "800x600");
    chooseUnit(a, 1);
    EXPECT_EQ(shown(a), "2.67x2");
    chooseUnit(a, 2);
    EXPECT_EQ(shown(a), "6.77x5.08");
    chooseUnit(a, 0);
    EXPECT_EQ(shown(a), "800x600");
    ASSERT_TRUE(a.readFields());
    EXPECT_EQ(a.widthPixels(), 800);

    // A touched field is read in its unit; an unreadable one keeps the stored pixels on a unit change.
    chooseUnit(a, 1);
    field(a, "width")->setText(QStringLiteral("3"));
    field(a, "height")->setText(QStringLiteral("1.234,5"));
    chooseUnit(a, 0);
    EXPECT_EQ(shown(a), "800x600");
}

TEST_F(ImagePropertiesSheetTest, ResolutionClampsAndDefault)
{
    struct Case {
        const char* name;
        std::optional<QString> path;
        int expected;
    };
    QFile text(folder.filePath("notes.txt"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not an image");
    text.close();
    const Case cases[] = {
        {"unsaved", std::nullopt, 96},
        {"no density", png("none.png", 0), 96},
        {"20000 dpi", png("fine.png", 20000), 10000},
        {"72 dpi", png("coarse.png", 72), 72},
        {"name not UTF-8", notUtf8(png("odd.png", 150), "odd"), 150},
        {"not an image", text.fileName(), 96},
        {"vanished", folder.filePath("gone.png"), 96},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImagePropertiesAccessory a(input(10, 10, c.path));
        EXPECT_EQ(a.dpi(), c.expected);
    }
}

TEST_F(ImagePropertiesSheetTest, FileFacts)
{
    ImagePropertiesAccessory unsaved(input(10, 10));
    EXPECT_EQ(unsaved.findChild<QLabel*>("lastSaved")->text(), text("paint.properties.notAvailable"));
    EXPECT_EQ(unsaved.findChild<QLabel*>("sizeOnDisk")->text(), text("paint.properties.notAvailable"));

    const QString path = png("facts.png", 96);
    const auto facts = ImagePropertiesAccessory::fileFacts(path);
    EXPECT_NE(facts.size, text("paint.properties.notAvailable"));
    EXPECT_TRUE(facts.size.endsWith(QStringLiteral("bytes")) || facts.size.contains(QStringLiteral("KB")))
        << facts.size.toStdString();
    const QDateTime modified = QFileInfo(path).lastModified();
    EXPECT_TRUE(facts.date.startsWith(qv::L::locale().toString(modified.date(), QLocale::ShortFormat)));

    // A name that is not UTF-8 is read by its own bytes.
    const auto moved = ImagePropertiesAccessory::fileFacts(notUtf8(path, "facts"));
    EXPECT_EQ(moved.size, facts.size);
    EXPECT_EQ(moved.date, facts.date);
}

TEST_F(ImagePropertiesSheetTest, TypedLengths)
{
    struct Case {
        const char* name;
        QString language;
        int unit;
        const char* width;
        std::optional<qint64> expected;
    };
    const QString us = QStringLiteral("en");
    const QString br = QStringLiteral("pt-BR");
    const Case cases[] = {
        {"comma read as a point", us, 1, "10,5", 1008},
        {"the locale's own comma", br, 1, "10,5", 1008},
        {"point in inches", us, 1, "10.5", 1008},
        {"centimetres", us, 2, "2.54", 96},
        {"whole pixels", us, 0, "1200", 1200},
        {"fractional pixels", us, 0, "12.5", std::nullopt},
        {"two separators", us, 1, "1.234,5", std::nullopt},
        {"letters", us, 0, "wide", std::nullopt},
        {"zero pixels", us, 0, "0", 0},
        {"negative pixels", us, 0, "-4", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LanguageScope scope(c.language);
        ImagePropertiesAccessory a(input(800, 600));
        chooseUnit(a, c.unit);
        field(a, "width")->setText(QString::fromUtf8(c.width));
        const bool read = a.readFields();
        EXPECT_EQ(read, c.expected.has_value());
        if (c.expected) {
            EXPECT_EQ(a.widthPixels(), *c.expected);
            EXPECT_EQ(a.heightPixels(), 600);
        } else {
            EXPECT_EQ(a.widthPixels(), 800);
        }
    }
}

// The sheet on a window: OK answers the read size (0 by 0 when a field cannot be read), Default restores the
// default size, Cancel answers nothing whatever was typed.
TEST_F(ImagePropertiesSheetTest, SheetAnswers)
{
    QWidget window;
    window.resize(400, 300);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const auto run = [&](const std::function<void(QDialog*)>& act) {
        std::optional<std::optional<PixelSize>> answer;
        (void)[](QWidget * w, ImagePropertiesSheet::Input in, std::optional<std::optional<PixelSize>> * out)
            ->QCoro::Task<>
        {
            *out = co_await ImagePropertiesSheet::run(w, in);
        }
        (&window, input(800, 600), &answer);
        QDialog* sheet = nullptr;
        (void)qv::test::waitUntil([&] { return (sheet = window.findChild<QDialog*>("paint.imagePropertiesSheet")); },
                                  std::chrono::seconds(10));
        EXPECT_NE(sheet, nullptr);
        if (sheet) {
            EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
            act(sheet);
        }
        (void)qv::test::waitUntil([&] { return answer.has_value(); }, std::chrono::seconds(10));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return answer.value_or(PixelSize{-1, -1});
    };
    const auto click = [](QDialog* sheet, const char* name) {
        auto* button = sheet->findChild<QPushButton*>(QString::fromLatin1(name));
        ASSERT_NE(button, nullptr) << name;
        EXPECT_TRUE(button->isVisible()) << name;
        button->click();
    };
    EXPECT_EQ(run([&](QDialog* s) {
                  click(s, "default");
                  click(s, "ok");
              }),
              (PixelSize{640, 480}));
    EXPECT_EQ(run([&](QDialog* s) {
                  s->findChild<QLineEdit*>("width")->setText("12.5");
                  click(s, "ok");
              }),
              (PixelSize{0, 0}));
    EXPECT_EQ(run([&](QDialog* s) {
                  s->findChild<QLineEdit*>("width")->setText("300");
                  click(s, "cancel");
              }),
              std::nullopt);
    EXPECT_EQ(run([&](QDialog* s) { click(s, "ok"); }), (PixelSize{800, 600}));
}
