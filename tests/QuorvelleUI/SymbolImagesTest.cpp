#include <QDirIterator>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QPainter>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

#include "Common/TestPaths.h"
#include "QuorvelleUI/SymbolImages.h"
#include "QuorvelleUI/SystemPalette.h"

namespace qv::ui {
namespace {

TEST(SymbolImagesTest, GridSymbolsAlwaysDrawAndUnknownOnesDrawNothing)
{
    for (const char* name : {"macwindow", "arrow.up.left.and.arrow.down.right", "minus", "xmark", "power", "gearshape",
                             "keyboard", "arrow.down.circle", "info.circle", "rectangle.3.group"}) {
        SCOPED_TRACE(name);
        const QString symbol = QString::fromLatin1(name);
        EXPECT_TRUE(SymbolImages::hasBundledImage(symbol));
        EXPECT_FALSE(SymbolImages::themeName(symbol).isEmpty());
        EXPECT_FALSE(SymbolImages::icon(symbol).isNull());
        QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        EXPECT_TRUE(SymbolImages::draw(painter, symbol, QPointF(16, 16), 24, Qt::red));
        painter.end();
        int painted = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                if (qAlpha(image.pixel(x, y)) > 0) {
                    ++painted;
                    EXPECT_EQ(qRed(image.pixel(x, y)), qAlpha(image.pixel(x, y))) << "one colour";
                    EXPECT_EQ(qGreen(image.pixel(x, y)), 0);
                }
        EXPECT_GT(painted, 0);
    }
    QImage image(8, 8, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    EXPECT_FALSE(SymbolImages::draw(painter, QStringLiteral("no.such.symbol"), QPointF(4, 4), 8, Qt::red));
    EXPECT_TRUE(SymbolImages::icon(QStringLiteral("no.such.symbol")).isNull());
    EXPECT_FALSE(SymbolImages::draw(painter, QStringLiteral("xmark"), QPointF(4, 4), 0, Qt::red));
}

/// No icon theme at all, as on a plain X11 session without a desktop's platform theme; the process's own
/// setting comes back afterwards.
class SymbolImagesWithoutTheme : public testing::Test {
protected:
    void SetUp() override
    {
        m_theme = QIcon::themeName();
        m_fallback = QIcon::fallbackThemeName();
        m_paths = QIcon::themeSearchPaths();
        m_fallbackPaths = QIcon::fallbackSearchPaths();
        QIcon::setThemeSearchPaths({});
        QIcon::setFallbackSearchPaths({});
        QIcon::setThemeName(QStringLiteral("qv-no-such-theme"));
        QIcon::setFallbackThemeName(QStringLiteral("qv-no-such-theme"));
    }
    void TearDown() override
    {
        QIcon::setThemeSearchPaths(m_paths);
        QIcon::setFallbackSearchPaths(m_fallbackPaths);
        QIcon::setThemeName(m_theme);
        QIcon::setFallbackThemeName(m_fallback);
    }

    /// Pixels of ink the symbol's icon leaves in a 24-pixel square, and of its one-colour drawing.
    static std::pair<int, int> symbolInk(const QString& symbol)
    {
        QImage shown(24, 24, QImage::Format_ARGB32_Premultiplied);
        shown.fill(Qt::transparent);
        {
            QPainter painter(&shown);
            SymbolImages::icon(symbol).paint(&painter, QRect(0, 0, 24, 24));
        }
        QImage drawn(24, 24, QImage::Format_ARGB32_Premultiplied);
        drawn.fill(Qt::transparent);
        {
            QPainter painter(&drawn);
            SymbolImages::draw(painter, symbol, QPointF(12, 12), 20, Qt::blue);
        }
        int shownInk = 0;
        int drawnInk = 0;
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 24; ++x) {
                shownInk += qAlpha(shown.pixel(x, y)) > 64 ? 1 : 0;
                drawnInk += qAlpha(drawn.pixel(x, y)) > 64 ? 1 : 0;
            }
        return {shownInk, drawnInk};
    }

private:
    QString m_theme;
    QString m_fallback;
    QStringList m_paths;
    QStringList m_fallbackPaths;
};

// Every symbol of the table shows its own drawing when no theme has it.
TEST_F(SymbolImagesWithoutTheme, EverySymbolOfTheTableDraws)
{
    const QStringList symbols = SymbolImages::symbols();
    ASSERT_GT(symbols.size(), 50);
    for (const QString& symbol : symbols) {
        SCOPED_TRACE(symbol.toStdString());
        EXPECT_TRUE(SymbolImages::hasBundledImage(symbol));
        EXPECT_FALSE(SymbolImages::icon(symbol).isNull());
        const auto [shown, drawn] = symbolInk(symbol);
        EXPECT_GT(shown, 8);
        EXPECT_GT(drawn, 8);
    }
}

// Every symbol name the suite's programs ask for (the paint program's commands and tools, the agent's panes and
// sidebar, the modules' symbols and panels), found in their sources: each is in the table and draws without a
// theme. A name is asked where a string literal of symbol syntax stands on a line that speaks of symbols, hands
// it to the symbol table, a sidebar row, an icon button or a panel's state line; the string tables' keys are not
// symbols.
TEST_F(SymbolImagesWithoutTheme, EverySymbolTheSuiteAsksForDraws)
{
    const QString root = qv::test::sourcePath(u"");
    QFile strings(root + QStringLiteral("/resources/strings/en.json"));
    ASSERT_TRUE(strings.open(QIODevice::ReadOnly));
    const QJsonObject keys = QJsonDocument::fromJson(strings.readAll()).object();
    ASSERT_FALSE(keys.isEmpty());

    static const QRegularExpression cue(
        QStringLiteral(R"re(SymbolImages::|[Ss]ymbol|addRow\(|iconButton\(|\bline\(|^\s*return QStringLiteral)re"));
    static const QRegularExpression literal(QStringLiteral(R"re((QStringLiteral\()?"([a-z0-9]+(?:\.[a-z0-9]+)*)")re"));
    QMap<QString, QString> asked;  // symbol → where first asked
    QDirIterator files(root + QStringLiteral("/src"), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        if (path.endsWith(QStringLiteral("/SymbolImages.cpp")))
            continue;
        // Bare returns count only where a file's functions give symbols: the paint commands' and tools' tables.
        const bool symbolTable =
            path.endsWith(QStringLiteral("/PaintCommand.cpp")) || path.endsWith(QStringLiteral("/PaintToolKind.cpp"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QRegularExpressionMatch hint = cue.match(lines[i]);
            if (!hint.hasMatch() || (hint.captured(0).contains(QStringLiteral("return")) && !symbolTable))
                continue;
            for (auto it = literal.globalMatch(lines[i]); it.hasNext();) {
                const QRegularExpressionMatch m = it.next();
                const QString name = m.captured(2);
                // A single word counts only as a QString literal: a plain "word" is any identifier's text.
                if (keys.contains(name) || (m.captured(1).isEmpty() && !name.contains(QLatin1Char('.'))))
                    continue;
                if (!asked.contains(name))
                    asked.insert(name, path.mid(root.size() + 1) + u':' + QString::number(i + 1));
            }
        }
    }
    for (const char* expected : {"rectangle.split.2x1", "bolt", "gearshape", "square.and.arrow.down", "pin.fill",
                                 "hourglass", "rectangle.on.rectangle", "doc.on.clipboard", "minus.circle"})
        EXPECT_TRUE(asked.contains(QString::fromLatin1(expected))) << expected << " not found: the scan is blind";
    const QStringList table = SymbolImages::symbols();
    for (auto it = asked.cbegin(); it != asked.cend(); ++it) {
        SCOPED_TRACE(QString(it.key() + QStringLiteral(" asked at ") + it.value()).toStdString());
        EXPECT_TRUE(table.contains(it.key()));
        EXPECT_FALSE(SymbolImages::icon(it.key()).isNull());
        EXPECT_GT(symbolInk(it.key()).second, 8);
    }
}

TEST(SystemPaletteTest, EveryColourHasALightAndADarkValue)
{
    for (SystemColor c :
         {SystemColor::label, SystemColor::secondaryLabel, SystemColor::quaternaryLabel, SystemColor::controlAccent,
          SystemColor::controlBackground, SystemColor::separator, SystemColor::windowBackground, SystemColor::green,
          SystemColor::yellow, SystemColor::red, SystemColor::purple, SystemColor::orange}) {
        SCOPED_TRACE(int(c));
        EXPECT_TRUE(SystemPalette::color(c, Appearance::light).isValid());
        EXPECT_TRUE(SystemPalette::color(c, Appearance::dark).isValid());
    }
    EXPECT_LT(SystemPalette::color(SystemColor::label, Appearance::light).lightness(),
              SystemPalette::color(SystemColor::label, Appearance::dark).lightness());
}

}  // namespace
}  // namespace qv::ui
