// The colour editor: its grids, matrix, bar and fields over the model, OK and Cancel.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>

#include "Common/WaitUntil.h"
#include "PaintApp/ColorEditorSheet.h"
#include "PaintApp/ColorEditorWindow.h"
#include "PaintApp/ColorGridView.h"
#include "PaintApp/ColorPreviewView.h"
#include "PaintApp/HueSaturationMatrixView.h"
#include "PaintApp/LuminanceBarView.h"
#include "PaintCore/CustomPalette.h"

using namespace qv::paint;
using qv::paintapp::ColorEditorSheet;
using qv::paintapp::ColorEditorWindow;
using qv::paintapp::ColorGridView;

namespace {

constexpr RGBA teal{0, 128, 128, 255};

QString fields(ColorEditorWindow& w)
{
    QStringList out;
    for (const char* name : {"hue", "saturation", "luminance", "red", "green", "blue"})
        out.append(w.findChild<QLineEdit*>(QString::fromLatin1(name))->text());
    return out.join(QLatin1Char(' '));
}

void type(ColorEditorWindow& w, const char* name, const QString& text)
{
    auto* field = w.findChild<QLineEdit*>(QString::fromLatin1(name));
    field->setText(text);
    Q_EMIT field->editingFinished();
}

/// A drag to `to` with the left button held, wherever it lies.
void dragTo(QWidget* view, QPointF to)
{
    QMouseEvent move(QEvent::MouseMove, to, view->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view, &move);
}

QPoint cellCentre(int index, int columns)
{
    return {(index % columns) * ColorGridView::pitch + 9, (index / columns) * ColorGridView::pitch + 9};
}

}  // namespace

TEST(ColorEditorSheetTest, OpensOpaqueAndShowsTheModel)
{
    ColorEditorWindow w(RGBA{0, 128, 128, 100}, {}, {});
    EXPECT_EQ(w.model().color(), teal);
    EXPECT_EQ(w.findChild<qv::paintapp::ColorPreviewView*>("preview")->color(), teal);
    EXPECT_EQ(fields(w), QStringLiteral("120 240 60 0 128 128"));

    ColorEditorWindow grey(RGBA{90, 90, 90, 255}, {}, {});
    EXPECT_EQ(fields(grey), QStringLiteral("160 0 85 90 90 90"));
}

TEST(ColorEditorSheetTest, GridsPickFilledCellsOnly)
{
    const QList<RGBA> custom{RGBA{1, 2, 3, 255}, RGBA{4, 5, 6, 255}, RGBA{7, 8, 9, 128}};
    ColorEditorWindow w(teal, custom, {});
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    auto* grid = w.findChild<ColorGridView*>("customColors");
    EXPECT_EQ(grid->size(), QSize(216, 18));
    EXPECT_EQ(w.findChild<ColorGridView*>("basicColors")->size(), QSize(216, 40));
    QTest::mouseClick(grid, Qt::LeftButton, {}, cellCentre(5, 10));  // an empty cell
    EXPECT_EQ(w.model().color(), teal);
    QTest::mouseClick(grid, Qt::LeftButton, {}, QPoint(20, 9));  // between cells
    EXPECT_EQ(w.model().color(), teal);
    QTest::mouseClick(grid, Qt::LeftButton, {}, cellCentre(2, 10));
    EXPECT_EQ(w.model().color(), (RGBA{7, 8, 9, 255}));
    QTest::mouseClick(w.findChild<ColorGridView*>("basicColors"), Qt::LeftButton, {}, cellCentre(11, 10));
    EXPECT_EQ(w.model().color(), ColorEditorModel::basicColors()[11]);
}

TEST(ColorEditorSheetTest, TypedValues)
{
    ColorEditorWindow w(HSLColor(10, 200, 100).rgba(), {}, {});
    ASSERT_EQ(w.model().hsl().hue, 10);
    // Clamped, and every view follows.
    type(w, "hue", QStringLiteral("300"));
    EXPECT_EQ(w.model().hsl().hue, 239);
    EXPECT_EQ(w.findChild<QLineEdit*>("hue")->text(), "239");
    EXPECT_EQ(w.findChild<qv::paintapp::HueSaturationMatrixView*>("matrix")->hsl(), w.model().hsl());
    EXPECT_EQ(w.findChild<qv::paintapp::LuminanceBarView*>("luminanceBar")->hsl(), w.model().hsl());
    EXPECT_EQ(w.findChild<qv::paintapp::ColorPreviewView*>("preview")->color(), w.model().color());

    // A value equal to the model's: only the field's text is tidied.
    ColorEditorWindow seven(RGBA{7, 20, 30, 255}, {}, {});
    const QString before = fields(seven);
    type(seven, "red", QStringLiteral("  007 "));
    EXPECT_EQ(fields(seven), before);
    EXPECT_EQ(seven.model().color(), (RGBA{7, 20, 30, 255}));

    // Text that is no number, or no text: the fields return to the model.
    for (const char* typed : {"abc", "", "12x", "99999999999999999999999"}) {
        SCOPED_TRACE(typed);
        type(seven, "green", QString::fromLatin1(typed));
        EXPECT_EQ(fields(seven), before);
    }
    type(seven, "blue", QStringLiteral("+40"));
    EXPECT_EQ(seven.model().color(), (RGBA{7, 20, 40, 255}));
}

TEST(ColorEditorSheetTest, DragsPastTheEdgesClamp)
{
    ColorEditorWindow w(teal, {}, {});
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    auto* matrix = w.findChild<qv::paintapp::HueSaturationMatrixView*>("matrix");
    QTest::mousePress(matrix, Qt::LeftButton, {}, QPoint(100, 60));
    dragTo(matrix, QPointF(400, -50));
    QTest::mouseRelease(matrix, Qt::LeftButton, {}, QPoint(100, 60));
    EXPECT_EQ(w.model().hsl().hue, 239);
    EXPECT_EQ(w.model().hsl().saturation, 240);
    // Rendered once at the window's pixel size.
    const qreal scale = matrix->devicePixelRatioF();
    EXPECT_EQ(matrix->renderedSize(), QSize(int(240 * scale), int(120 * scale)));

    auto* bar = w.findChild<qv::paintapp::LuminanceBarView*>("luminanceBar");
    QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(5, 60));
    dragTo(bar, QPointF(5, 500));
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(5, 60));
    EXPECT_EQ(w.model().hsl().luminance, 0);
    EXPECT_EQ(w.model().color(), RGBA::black);
    EXPECT_TRUE(qv::paintapp::HueSaturationMatrixView::render(QSize(0, 10)).isNull());
}

// OK with a field still being edited counts the typed value; colours added inside stay after Cancel.
TEST(ColorEditorSheetTest, OkCommitsAndCancelKeepsAddedColours)
{
    QWidget window;
    window.resize(300, 200);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    CustomPalette palette;
    const auto addCustom = [&palette](RGBA c) {
        palette.add(c);
        return palette.colors();
    };
    const auto run = [&](const std::function<void(ColorEditorWindow*)>& act) {
        std::optional<std::optional<RGBA>> answer;
        (void)[](QWidget * w, ColorEditorWindow::AddCustom add, std::optional<std::optional<RGBA>> * out)->QCoro::Task<>
        {
            *out = co_await ColorEditorSheet::run(w, RGBA{0, 128, 128, 60}, {}, add);
        }
        (&window, addCustom, &answer);
        ColorEditorWindow* editor = nullptr;
        (void)qv::test::waitUntil([&] { return (editor = window.findChild<ColorEditorWindow*>()); },
                                  std::chrono::seconds(10));
        EXPECT_NE(editor, nullptr);
        if (editor) {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(editor));
            act(editor);
        }
        (void)qv::test::waitUntil([&] { return answer.has_value(); }, std::chrono::seconds(10));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return answer.value_or(RGBA{1, 1, 1, 1});
    };
    EXPECT_EQ(run([](ColorEditorWindow* e) {
                  auto* red = e->findChild<QLineEdit*>("red");
                  red->setFocus();
                  red->setText(QStringLiteral("200"));
                  e->findChild<QPushButton*>("ok")->click();
              }),
              (RGBA{200, 128, 128, 255}));
    EXPECT_EQ(run([](ColorEditorWindow* e) {
                  e->findChild<QPushButton*>("addCustom")->click();
                  EXPECT_EQ(e->findChild<ColorGridView*>("customColors")->colors(), QList<RGBA>{teal});
                  e->findChild<QPushButton*>("cancel")->click();
              }),
              std::nullopt);
    EXPECT_EQ(palette.colors(), QList<RGBA>{teal});
}
