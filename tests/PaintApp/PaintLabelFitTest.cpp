// No text of the paint window is cut short, in either string table: the ribbon's labels, fields and colour wells,
// the status bar, the Resize dialog (its fields in one column), the image properties and the error alert's title.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QStyle>
#include <QTest>

#include "Common/WaitUntil.h"
#include "PaintApp/ImagePropertiesAccessory.h"
#include "PaintApp/ImagePropertiesSheet.h"
#include "PaintApp/PaintStatusBar.h"
#include "PaintApp/PaintWindowQuestions.h"
#include "PaintApp/RibbonColorsView.h"
#include "PaintApp/RibbonView.h"
#include "PaintApp/SizeDialog.h"
#include "PaintCore/RibbonState.h"
#include "QuorvelleCore/Foundation/EnumTable.h"
#include "QuorvelleCore/Foundation/L.h"

using namespace qv::paint;
using qv::paintapp::ColorWellButton;
using qv::paintapp::PaintStatusBar;
using qv::paintapp::PaintWindowQuestions;
using qv::paintapp::RibbonColorsView;
using qv::paintapp::RibbonView;
using qv::paintapp::SizeDialog;

namespace {

/// Each shown label or field under `root` whose text is wider than the room it has, with what it shows.
QStringList clippedTextsUnder(const QWidget* root)
{
    QStringList clipped;
    const auto describe = [](const QWidget* w, const QString& text, int needed, int room) {
        return QStringLiteral("%1 \"%2\": %3 > %4").arg(w->objectName(), text).arg(needed).arg(room);
    };
    for (const QLabel* label : root->findChildren<QLabel*>()) {
        if (!label->isVisibleTo(root) || label->wordWrap() || label->text().isEmpty()
            || Qt::mightBeRichText(label->text()))
            continue;
        const QFontMetrics metrics(label->font());
        const int room = label->contentsRect().width() - 2 * label->margin() - std::max(0, label->indent());
        for (const QString& line : label->text().split(QLatin1Char('\n'))) {
            const int needed = metrics.horizontalAdvance(QString(line).remove(QLatin1Char('&')));
            if (needed > room)
                clipped << describe(label, line, needed, room);
        }
    }
    for (const QLineEdit* field : root->findChildren<QLineEdit*>()) {
        if (!field->isVisibleTo(root))
            continue;
        const QString shown = field->text().isEmpty() ? field->placeholderText() : field->text();
        if (shown.isEmpty())
            continue;
        // The frame, then QLineEdit's own margin of 2 on either side and its text margins.
        const int frame =
            field->hasFrame() ? field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, field) : 0;
        const QMargins margins = field->textMargins();
        const int room = field->width() - 2 * frame - 4 - margins.left() - margins.right();
        const int needed = QFontMetrics(field->font()).horizontalAdvance(shown);
        if (needed > room)
            clipped << describe(field, shown, needed, room);
    }
    return clipped;
}

/// Whether the well's title reaches its left or right edge: a title wider than the well is cut at both ends.
bool wellTitleTouchesAnEdge(ColorWellButton* well)
{
    QImage image(well->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    well->render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    for (int y = 30; y < image.height(); ++y)
        for (int x : {0, image.width() - 1})
            if (qAlpha(image.pixel(x, y)) > 0)
                return true;
    return false;
}

class PaintLabelFitTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override { qv::L::setPreferredLanguage(QString::fromLatin1(GetParam())); }
    void TearDown() override
    {
        while (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        qv::L::setPreferredLanguage(std::nullopt);
    }
};

}  // namespace

TEST_P(PaintLabelFitTest, RibbonLabelsFieldsAndWells)
{
    RibbonView ribbon;
    ribbon.resize(1600, RibbonView::expandedHeight);
    ribbon.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&ribbon));
    for (RibbonTab tab : qv::allCases<RibbonTab>()) {
        if (tab == RibbonTab::file)
            continue;
        SCOPED_TRACE(qv::rawString(tab).toStdString());
        RibbonState state;
        state.activeTab = tab;
        ribbon.apply(state);
        QCoreApplication::processEvents();
        EXPECT_EQ(clippedTextsUnder(&ribbon), QStringList());
        if (RibbonColorsView* wells = ribbon.colorsView()) {
            for (ColorWell well : {ColorWell::primary, ColorWell::secondary}) {
                SCOPED_TRACE(wells->well(well)->title().toStdString());
                EXPECT_FALSE(wellTitleTouchesAnEdge(wells->well(well)));
            }
        }
    }
}

TEST_P(PaintLabelFitTest, StatusBar)
{
    PaintStatusBar bar;
    bar.resize(900, bar.sizeHint().height());
    bar.setImageSize(12000, 8000);
    bar.setCursorPixel(PixelPoint{11999, 7999});
    bar.setSelection(PixelRect{0, 0, 12000, 8000});
    bar.setZoom(ZoomLevel::normal());
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    QCoreApplication::processEvents();
    EXPECT_EQ(clippedTextsUnder(&bar), QStringList());
}

TEST_P(PaintLabelFitTest, ResizeDialogFieldsShareAColumn)
{
    for (bool smooth : {true, false}) {
        SizeDialog dialog(qv::L::string(QStringLiteral("paint.dialog.resizeImageTitle")), PixelSize{123456, 654321},
                          smooth);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        QCoreApplication::processEvents();
        EXPECT_EQ(clippedTextsUnder(&dialog), QStringList());
        const auto* width = dialog.findChild<QLineEdit*>(QStringLiteral("width"));
        const auto* height = dialog.findChild<QLineEdit*>(QStringLiteral("height"));
        ASSERT_TRUE(width && height);
        EXPECT_EQ(width->mapTo(&dialog, QPoint()).x(), height->mapTo(&dialog, QPoint()).x());
    }
}

TEST_P(PaintLabelFitTest, ImagePropertiesAccessory)
{
    qv::paintapp::ImagePropertiesAccessory accessory(
        qv::paintapp::ImagePropertiesSheet::Input{123456, 654321, PixelSize{640, 480}, std::nullopt});
    accessory.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&accessory));
    QCoreApplication::processEvents();
    EXPECT_EQ(clippedTextsUnder(&accessory), QStringList());
}

// An alert's title bar names the program; its message, a sentence, is the box's text only.
TEST_P(PaintLabelFitTest, ErrorAlertTitle)
{
    QWidget window;
    window.resize(400, 300);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QString message = qv::L::string(QStringLiteral("paint.alert.openFailed"));
    auto shown = PaintWindowQuestions::windowModal()->showError(&window, message, std::nullopt);
    QMessageBox* alert = nullptr;
    ASSERT_TRUE(qv::test::waitUntil([&] {
        alert = window.findChild<QMessageBox*>(QStringLiteral("paint.errorAlert"));
        return alert && alert->isVisible();
    }));
    EXPECT_EQ(alert->windowTitle(), qv::L::string(QStringLiteral("paint.window.title")));
    EXPECT_EQ(alert->text(), message);
    alert->accept();
    EXPECT_TRUE(qv::test::waitUntil([&] { return shown.isReady(); }));
}

INSTANTIATE_TEST_SUITE_P(BothStringTables, PaintLabelFitTest, ::testing::Values("en", "pt-BR"),
                         [](const auto& info) { return std::string(info.param[0] == 'e' ? "en" : "ptBR"); });
