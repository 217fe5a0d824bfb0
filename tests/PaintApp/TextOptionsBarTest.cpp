#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include "PaintApp/TextOptionsBar.h"

using qv::paint::TextOptions;
using qv::paintapp::TextOptionsBar;

namespace {

class TextOptionsBarTest : public testing::Test {
protected:
    void SetUp() override
    {
        options.fontName = QStringLiteral("DejaVu Sans");
        bar.apply(options);
    }

    template <class T>
    T* child(const char* name)
    {
        return bar.findChild<T*>(QString::fromLatin1(name));
    }
    /// Types into the size box and finishes the edit, as Return or leaving the box does.
    void typeSize(const QString& text)
    {
        auto* box = child<QComboBox>("paint.text.size");
        box->lineEdit()->setText(text);
        Q_EMIT box->lineEdit()->editingFinished();
    }

    TextOptionsBar bar;
    TextOptions options;
};

TEST_F(TextOptionsBarTest, ApplyingShowsWithoutEcho)
{
    QSignalSpy reported(&bar, &TextOptionsBar::optionsChanged);
    options.fontSize = 10.5;
    options.isBold = true;
    options.isTransparent = true;
    bar.apply(options);
    bar.apply(options);
    EXPECT_EQ(reported.count(), 0);
    EXPECT_EQ(bar.current(), options);
    EXPECT_EQ(child<QComboBox>("paint.text.size")->currentText(), QStringLiteral("10.5"));
    EXPECT_TRUE(child<QToolButton>("paint.text.bold")->isChecked());
}

TEST_F(TextOptionsBarTest, MissingFamilyIsInsertedInOrderAndSelected)
{
    auto* family = child<QComboBox>("paint.text.font");
    const int installed = family->count();
    options.fontName = QStringLiteral("dejavu sans mono zz not installed");
    bar.apply(options);
    ASSERT_EQ(family->count(), installed + 1);
    EXPECT_EQ(family->currentText(), options.fontName);
    const int at = family->currentIndex();
    if (at > 0)
        EXPECT_LE(family->itemText(at - 1).compare(options.fontName, Qt::CaseInsensitive), 0);
    if (at + 1 < family->count())
        EXPECT_GE(family->itemText(at + 1).compare(options.fontName, Qt::CaseInsensitive), 0);
}

TEST_F(TextOptionsBarTest, TypedSizesAreReadInTheLocaleCappedOrReverted)
{
    struct Case {
        const char* name;
        QLocale locale;
        const char* typed;
        double size;
        const char* shown;
    };
    const Case cases[] = {
        {"decimal comma", QLocale(QLocale::Portuguese, QLocale::Brazil), "10,5", 10.5, "10.5"},
        {"decimal point", QLocale(QLocale::English, QLocale::UnitedStates), " 12.5 ", 12.5, "12.5"},
        {"point in a comma locale", QLocale(QLocale::Portuguese, QLocale::Brazil), "11.5", 11.5, "11.5"},
        {"above the cap", QLocale::c(), "1000", 999, "999"},
        {"zero", QLocale::c(), "0", 999, "999"},
        {"no number", QLocale::c(), "abc", 999, "999"},
        {"two separators", QLocale::c(), "1,2.5", 999, "999"},
        // The image properties' reading of a typed length: no group separators, no spaces inside.
        {"a group separator is no thousands", QLocale(QLocale::English, QLocale::UnitedStates), "1,000", 1, "1"},
        {"a space inside", QLocale::c(), "2 4", 1, "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bar.setLocale(c.locale);
        QSignalSpy reported(&bar, &TextOptionsBar::optionsChanged);
        const double before = bar.current().fontSize;
        typeSize(QString::fromLatin1(c.typed));
        EXPECT_EQ(child<QComboBox>("paint.text.size")->currentText(), QString::fromLatin1(c.shown));
        EXPECT_EQ(bar.current().fontSize, c.size);
        EXPECT_EQ(reported.count(), c.size != before ? 1 : 0);
    }
}

TEST_F(TextOptionsBarTest, SizePickedFromTheListIsReportedAtOnce)
{
    QSignalSpy reported(&bar, &TextOptionsBar::optionsChanged);
    auto* box = child<QComboBox>("paint.text.size");
    const int index = box->findText(QStringLiteral("36"));
    ASSERT_GE(index, 0);
    Q_EMIT box->activated(index);
    ASSERT_EQ(reported.count(), 1);
    EXPECT_EQ(reported.at(0).at(0).value<TextOptions>().fontSize, 36);
}

TEST_F(TextOptionsBarTest, StyleButtonsReportOneFieldAndKeepTheirStyling)
{
    QSignalSpy reported(&bar, &TextOptionsBar::optionsChanged);
    child<QToolButton>("paint.text.bold")->click();
    ASSERT_EQ(reported.count(), 1);
    TextOptions expected = options;
    expected.isBold = true;
    EXPECT_EQ(reported.at(0).at(0).value<TextOptions>(), expected);
    child<QToolButton>("paint.text.transparent")->click();
    EXPECT_TRUE(reported.at(1).at(0).value<TextOptions>().isTransparent);

    bar.applyLanguage();
    EXPECT_TRUE(child<QToolButton>("paint.text.bold")->font().bold());
    EXPECT_TRUE(child<QToolButton>("paint.text.italic")->font().italic());
    EXPECT_TRUE(child<QToolButton>("paint.text.underline")->font().underline());
    EXPECT_FALSE(child<QToolButton>("paint.text.underline")->font().bold());
}

// Closed as a window of its own while a size is being typed, the bar reports nothing: the size field loses the focus
// in ~QWidget, after the bar's own part is gone (a sanitized build also finds freed members read there).
TEST(TextOptionsBarLifetimeTest, ClosingWhileASizeIsTypedReportsNothing)
{
    auto* bar = new TextOptionsBar;
    bar->show();
    bar->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(bar));
    QLineEdit* field = bar->findChild<QComboBox*>(QStringLiteral("paint.text.size"))->lineEdit();
    field->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }));
    field->setText(QStringLiteral("37"));
    int reported = 0;
    QObject::connect(bar, &TextOptionsBar::optionsChanged, [&] { ++reported; });
    delete bar;
    EXPECT_EQ(reported, 0);
}

}  // namespace
