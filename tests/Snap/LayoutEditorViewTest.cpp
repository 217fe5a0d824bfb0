#include <optional>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include "QuorvelleCore/Foundation/L.h"
#include "Snap/LayoutEditorCanvas.h"
#include "Snap/LayoutEditorView.h"

namespace qv::snap {
namespace {

using Rectangles = QList<EditorState::Rectangle>;

EditorState::Rectangle rect(qint64 c0, qint64 r0, qint64 c1, qint64 r1)
{
    return {Cell{c0, r0}, Cell{c1, r1}};
}

/// The editor on a canvas of a known size, driven by the pointer and the keyboard as a user would.
class LayoutEditorViewTest : public ::testing::Test {
public:
    void make(const Grid& grid, const QString& name = {}, const std::optional<QString>& id = std::nullopt)
    {
        m_view = std::make_unique<LayoutEditorView>(EditorState(grid), name, id);
        m_view->resize(480, 480);
        m_view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_view.get()));
        m_canvas = m_view->canvas();
        ASSERT_EQ(m_canvas->height(), LayoutEditorCanvas::canvasHeight);
        m_saved = std::make_unique<QSignalSpy>(m_view.get(), &LayoutEditorView::saved);
        m_cancelled = std::make_unique<QSignalSpy>(m_view.get(), &LayoutEditorView::cancelled);
    }
    /// The centre of a cell in canvas coordinates.
    QPoint centre(qint64 column, qint64 row) const
    {
        const Grid& grid = m_canvas->state().grid();
        return QPoint(int((column + 0.5) * m_canvas->width() / grid.columns),
                      int((row + 0.5) * m_canvas->height() / grid.rows));
    }
    void drag(QPoint from, QPoint to)
    {
        QTest::mousePress(m_canvas, Qt::LeftButton, {}, from);
        QTest::mouseMove(m_canvas, (from + to) / 2);
        QTest::mouseMove(m_canvas, to);
        QTest::mouseRelease(m_canvas, Qt::LeftButton, {}, to);
    }
    QString message() const { return m_view->errorMessage().value_or(QString()); }
    template <typename T>
    T* child(const char* name) const
    {
        return m_view->findChild<T*>(QString::fromLatin1(name));
    }

    std::unique_ptr<LayoutEditorView> m_view;
    LayoutEditorCanvas* m_canvas = nullptr;
    std::unique_ptr<QSignalSpy> m_saved;
    std::unique_ptr<QSignalSpy> m_cancelled;
};

TEST_F(LayoutEditorViewTest, DragsPaintTheSpannedCellsInAnyDirectionUpToTheEdge)
{
    struct Case {
        const char* name;
        Grid grid;
        std::function<QPoint(LayoutEditorViewTest&)> from;
        std::function<QPoint(LayoutEditorViewTest&)> to;
        EditorState::Rectangle painted;
    };
    const Case cases[] = {
        {"a click without movement",
         {3, 2},
         [](auto& t) { return t.centre(1, 1); },
         [](auto& t) { return t.centre(1, 1); },
         rect(1, 1, 1, 1)},
        {"top-left to bottom-right",
         {4, 3},
         [](auto& t) { return t.centre(0, 0); },
         [](auto& t) { return t.centre(2, 1); },
         rect(0, 0, 2, 1)},
        {"bottom-right to top-left",
         {4, 3},
         [](auto& t) { return t.centre(2, 1); },
         [](auto& t) { return t.centre(0, 0); },
         rect(0, 0, 2, 1)},
        {"beyond the bottom-right edge",
         {4, 3},
         [](auto& t) { return t.centre(2, 1); },
         [](auto& t) { return QPoint(t.m_canvas->width() + 60, t.m_canvas->height() + 60); },
         rect(2, 1, 3, 2)},
        {"beyond the top-left edge",
         {4, 3},
         [](auto& t) { return t.centre(1, 1); },
         [](auto&) { return QPoint(-40, -40); },
         rect(0, 0, 1, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        make(c.grid);
        drag(c.from(*this), c.to(*this));
        EXPECT_EQ(m_view->state().rectangles(), Rectangles{c.painted});
        EXPECT_FALSE(m_canvas->dragPreviewFrame()) << "the drag is over";
        EXPECT_EQ(message(), QString());
    }
}

TEST_F(LayoutEditorViewTest, TheDragPreviewFollowsThePointerWithAOneCellFrame)
{
    make(Grid{4, 2});
    QTest::mousePress(m_canvas, Qt::LeftButton, {}, centre(0, 0));
    QTest::mouseMove(m_canvas, centre(1, 1));
    const auto preview = m_canvas->dragPreviewFrame();
    ASSERT_TRUE(preview);
    EXPECT_EQ(*preview, QRectF(1, 1, m_canvas->width() / 2.0 - 2, m_canvas->height() - 2));
    QTest::mouseRelease(m_canvas, Qt::LeftButton, {}, centre(1, 1));
    EXPECT_FALSE(m_canvas->dragPreviewFrame());
}

TEST_F(LayoutEditorViewTest, AnOverlapIsRefusedAndItsMessageLastsUntilAPaintARemovalOrSave)
{
    const QString overlap = L::string(QStringLiteral("snap.editor.error.overlap"));
    make(Grid{3, 1});
    drag(centre(1, 0), centre(1, 0));
    const Rectangles middle{rect(1, 0, 1, 0)};

    // A press on a painted rectangle starts nothing.
    drag(centre(1, 0), centre(2, 0));
    EXPECT_EQ(m_view->state().rectangles(), middle);
    EXPECT_EQ(message(), QString());

    // From a free cell across the painted one.
    drag(centre(0, 0), centre(2, 0));
    EXPECT_EQ(m_view->state().rectangles(), middle);
    EXPECT_EQ(message(), overlap);
    EXPECT_TRUE(child<QLabel>("snap.editor.message")->isVisible());

    drag(centre(0, 0), centre(0, 0));
    EXPECT_EQ(message(), QString()) << "a successful paint";
    EXPECT_FALSE(child<QLabel>("snap.editor.message")->isVisible());

    drag(centre(2, 0), centre(0, 0));
    EXPECT_EQ(message(), overlap);
    QToolButton* remove = child<QToolButton>("snap.editor.remove.1");
    ASSERT_NE(remove, nullptr);
    EXPECT_EQ(remove->accessibleName(), L::string(QStringLiteral("snap.editor.remove")));
    QTest::mouseClick(remove, Qt::LeftButton);
    EXPECT_EQ(m_view->state().rectangles(), (Rectangles{rect(1, 0, 1, 0)}));
    EXPECT_EQ(message(), QString()) << "a removal";

    drag(centre(2, 0), centre(1, 0));
    EXPECT_EQ(message(), overlap);
    child<QLineEdit>("snap.editor.name")->setText(QStringLiteral("Mine"));
    m_view->save();
    EXPECT_EQ(message(), L::string(QStringLiteral("snap.editor.error.uncovered")).arg(2)) << "Save replaces it";
}

TEST_F(LayoutEditorViewTest, SaveNamesWhatIsMissingThenHandsOverACompleteLayout)
{
    make(Grid{2, 1});
    drag(centre(0, 0), centre(0, 0));
    QTest::mouseClick(child<QPushButton>("snap.editor.save"), Qt::LeftButton);
    EXPECT_EQ(message(), L::string(QStringLiteral("snap.editor.error.name"))) << "the name comes first";
    child<QLineEdit>("snap.editor.name")->setText(QStringLiteral("   \t "));
    m_view->save();
    EXPECT_EQ(message(), L::string(QStringLiteral("snap.editor.error.name"))) << "blanks are no name";
    child<QLineEdit>("snap.editor.name")->setText(QStringLiteral("  Two halves \n"));
    m_view->save();
    EXPECT_EQ(message(), L::string(QStringLiteral("snap.editor.error.uncovered")).arg(1));
    EXPECT_EQ(m_saved->size(), 0);

    drag(centre(1, 0), centre(1, 0));
    m_view->save();
    ASSERT_EQ(m_saved->size(), 1);
    const auto layout = m_saved->takeFirst().at(0).value<Layout>();
    EXPECT_EQ(layout.nameKey, QStringLiteral("Two halves")) << "trimmed";
    EXPECT_FALSE(layout.isFactory);
    EXPECT_EQ(layout.grid, (Grid{2, 1}));
    EXPECT_EQ(layout.zones, (QList<Zone>{{0, 0, 0.5, 1}, {0.5, 0, 0.5, 1}}));
    // A new layout: a fresh upper-case identifier without braces.
    EXPECT_EQ(layout.id.size(), 36);
    EXPECT_EQ(layout.id, layout.id.toUpper());
    EXPECT_FALSE(QUuid::fromString(layout.id).isNull());
    EXPECT_EQ(m_cancelled->size(), 0);
    EXPECT_TRUE(m_view->isVisible()) << "the presenter closes the sheet";
}

TEST_F(LayoutEditorViewTest, EditingKeepsTheIdentifierAndNothingPaintedIsEmpty)
{
    make(Grid{1, 1}, QStringLiteral("Whole"), QStringLiteral("MINE"));
    m_view->save();
    EXPECT_EQ(message(), L::string(QStringLiteral("snap.editor.error.empty")));
    drag(centre(0, 0), centre(0, 0));
    m_view->save();
    ASSERT_EQ(m_saved->size(), 1);
    EXPECT_EQ(m_saved->at(0).at(0).value<Layout>().id, QStringLiteral("MINE"));
}

TEST_F(LayoutEditorViewTest, AGridBeyondTheLimitsFromTheStartCannotBeSaved)
{
    make(Grid{13, 1}, QStringLiteral("Too wide"));
    m_view->save();
    EXPECT_EQ(message(), L::string(QStringLiteral("snap.editor.error.gridTooLarge")));
    EXPECT_EQ(m_saved->size(), 0);
}

TEST_F(LayoutEditorViewTest, ChangingTheGridDiscardsEverythingPaintedAndTheSteppersStopAtTheLimits)
{
    make(Grid{2, 2});
    auto* columns = child<QSpinBox>("snap.editor.columns");
    auto* rows = child<QSpinBox>("snap.editor.rows");
    ASSERT_TRUE(columns && rows);
    EXPECT_EQ(columns->minimum(), 1);
    EXPECT_EQ(columns->maximum(), 12);
    EXPECT_EQ(rows->minimum(), 1);
    EXPECT_EQ(rows->maximum(), 8);
    EXPECT_EQ(columns->accessibleName(), L::string(QStringLiteral("snap.editor.columns")).arg(2));

    drag(centre(0, 0), centre(1, 0));
    columns->stepUp();
    EXPECT_EQ(m_view->state().grid(), (Grid{3, 2}));
    EXPECT_TRUE(m_view->state().rectangles().isEmpty());
    drag(centre(0, 0), centre(0, 0));
    rows->stepDown();
    rows->stepUp();
    EXPECT_EQ(m_view->state().grid(), (Grid{3, 2}));
    EXPECT_TRUE(m_view->state().rectangles().isEmpty()) << "going back does not bring them back";

    columns->setValue(1);
    columns->stepDown();
    rows->setValue(8);
    rows->stepUp();
    EXPECT_EQ(m_view->state().grid(), (Grid{1, 8}));
}

TEST_F(LayoutEditorViewTest, ColoursCycleEverySixRectanglesAndShiftWhenOneIsRemoved)
{
    make(Grid{7, 1});
    for (qint64 c = 0; c < 7; ++c)
        drag(centre(c, 0), centre(c, 0));
    ASSERT_EQ(m_view->state().rectangles().size(), 7);
    const auto pixel = [this](qint64 column) {
        // Just inside the bottom-left corner of the cell, off its remove button.
        const QImage image = m_canvas->grab().toImage();
        const QPoint at(int(column * m_canvas->width() / 7.0) + 6, m_canvas->height() - 6);
        return image.pixelColor(at * image.devicePixelRatio());
    };
    EXPECT_EQ(pixel(6), pixel(0)) << "the seventh takes the first one's colour";
    const QColor firstBefore = pixel(0);
    const QColor secondBefore = pixel(1);
    EXPECT_NE(secondBefore, firstBefore);

    QTest::mouseClick(child<QToolButton>("snap.editor.remove.0"), Qt::LeftButton);
    ASSERT_EQ(m_view->state().rectangles().size(), 6);
    EXPECT_NE(pixel(1), secondBefore) << "the second is now the first";
    EXPECT_EQ(pixel(1), firstBefore);
    EXPECT_EQ(LayoutEditorCanvas::fill(6), LayoutEditorCanvas::fill(0));
}

TEST_F(LayoutEditorViewTest, CopyingABuiltInLayoutReplacesTheCellsAndKeepsTheName)
{
    make(Grid{2, 1}, QStringLiteral("Mine"));
    m_view->save();
    ASSERT_EQ(message(), L::string(QStringLiteral("snap.editor.error.empty")));
    auto* picker = child<QComboBox>("snap.editor.duplicate");
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->count(), Layout::factoryCatalog().size() + 1) << "no custom layouts offered";
    const int thirds = picker->findData(QStringLiteral("thirds"));
    ASSERT_GT(thirds, 0);
    picker->setCurrentIndex(thirds);
    EXPECT_EQ(m_view->state(), *EditorState::from(Layout::factoryCatalog()[thirds - 1]));
    EXPECT_EQ(m_view->name(), QStringLiteral("Mine"));
    EXPECT_EQ(message(), QString()) << "the validation message is cleared";
    EXPECT_EQ(child<QSpinBox>("snap.editor.columns")->value(), 3);

    const EditorState copied = m_view->state();
    picker->setCurrentIndex(0);
    EXPECT_EQ(m_view->state(), copied) << "the first item changes nothing";
}

TEST_F(LayoutEditorViewTest, ReturnSavesAndEscapeCancels)
{
    make(Grid{1, 1}, QStringLiteral("Whole"));
    drag(centre(0, 0), centre(0, 0));
    auto* name = child<QLineEdit>("snap.editor.name");
    name->setFocus();
    QTest::keyClick(name, Qt::Key_Return);
    EXPECT_EQ(m_saved->size(), 1);
    QTest::keyClick(name, Qt::Key_Escape);
    EXPECT_EQ(m_cancelled->size(), 1);
    QTest::mouseClick(child<QPushButton>("snap.editor.cancel"), Qt::LeftButton);
    EXPECT_EQ(m_cancelled->size(), 2);
    EXPECT_TRUE(m_view->isVisible()) << "only the presenter ends the sheet";
}

}  // namespace
}  // namespace qv::snap
