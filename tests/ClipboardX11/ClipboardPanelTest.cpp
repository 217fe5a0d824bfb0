#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimeZone>
#include <QTimer>
#include <QToolButton>

#include "ClipboardX11/ClipboardPanel.h"
#include "Common/LogCapture.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCoreUI/RerurToolTip.h"

namespace qv::clipboard {
namespace {

const QDateTime kNow(QDate(2026, 12, 16), QTime(15, 0), QTimeZone::utc());

ClipboardItem panelItem(ClipboardPayload payload, bool pinned = false)
{
    return ClipboardItem(QUuid::createUuid(), std::move(payload), std::nullopt, std::nullopt, kNow.addSecs(-120),
                         pinned);
}

ClipboardItem text(const QString& t)
{
    return panelItem(payload::Text{t});
}

const QList<QUrl> kTwoFiles{QUrl::fromLocalFile(QStringLiteral("/home/ana/a.txt")),
                            QUrl::fromLocalFile(QStringLiteral("/home/ana/b.png"))};

/// Rows 0 text, 1 link, 2 image, 3 files, 4 oversized, 5 text.
QList<ClipboardItem> everyKind()
{
    return {text(QStringLiteral("alpha")),
            text(QStringLiteral("https://example.com")),
            panelItem(payload::Image{QByteArray("\x89PNG", 4), {640, 480}}),
            panelItem(payload::Files{kTwoFiles}),
            panelItem(payload::Oversized{QStringLiteral("too big")}),
            text(QStringLiteral("beta"))};
}

/// A signal's argument as the spy copied it; items have no default value for QVariant::value.
template <class T>
const T& arg(const QVariant& v)
{
    return *static_cast<const T*>(v.constData());
}

const QList<PanelPlacement::Screen> kOneScreen{{QRectF(0, 0, 1920, 1080), QRectF(0, 0, 1920, 1055)}};

// X keycodes of the keys the map knows.
namespace xk {
constexpr quint32 escape = 9, one = 10, two = 11, four = 13, nine = 18, zero = 19, backspace = 22, p = 33, ret = 36,
                  a = 38, v = 55, kp7 = 79, kp3 = 89, kp0 = 90, up = 111, down = 116, unknown = 255;
}

struct Key {
    quint32 keycode;
    Qt::Key qtKey;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    QString text;
};

class ClipboardPanelTest : public ::testing::Test {
protected:
    ClipboardPanel::Environment environment()
    {
        ClipboardPanel::Environment env;
        env.beep = [this] { ++beeps; };
        env.now = [] { return kNow; };
        env.moveReportDelay = std::chrono::hours(1);
        env.grabKeyboard = [this](QWidget*) {
            ++grabs;
            return grantsGrab;
        };
        env.releaseKeyboard = [this](QWidget*) { ++releases; };
        env.grabRetryDelay = std::chrono::milliseconds(0);
        env.screens = [this] { return screens; };
        env.observePresses =
            [this](std::function<void(QPointF, SteadyClock::time_point)> handler) -> std::optional<Subscription> {
            pressHandler = std::move(handler);
            return Subscription([this] { pressHandler = nullptr; });
        };
        return env;
    }

    void make()
    {
        panel = std::make_unique<ClipboardPanel>(environment());
        tester = std::make_unique<QAbstractItemModelTester>(list()->model(),
                                                            QAbstractItemModelTester::FailureReportingMode::Fatal);
    }

    void SetUp() override
    {
        L::setPreferredLanguage(QStringLiteral("en"));
        make();
    }
    void TearDown() override
    {
        tester.reset();
        panel.reset();
    }

    void showWith(QList<ClipboardItem> items, QPointF near = {100, 900})
    {
        panel->reload(std::move(items));
        panel->show(near, std::nullopt);
    }

    QLineEdit* field() const { return panel->findChild<QLineEdit*>(QStringLiteral("clipboardPanel.query")); }
    QListView* list() const { return panel->findChild<QListView*>(QStringLiteral("clipboardPanel.list")); }
    QWidget* status() const { return panel->findChild<QWidget*>(QStringLiteral("clipboardPanel.filterStatus")); }

    /// The keyboard map's answer, then, when it left the key, the query field's handling of it.
    bool press(const Key& k)
    {
        QKeyEvent event(QEvent::KeyPress, k.qtKey, k.modifiers, k.keycode, 0, 0, k.text);
        const bool consumed = panel->handleKeyDown(event);
        if (!consumed) {
            QKeyEvent again(QEvent::KeyPress, k.qtKey, k.modifiers, k.keycode, 0, 0, k.text);
            QApplication::sendEvent(field(), &again);
        }
        return consumed;
    }

    QList<int> selectedRows() const
    {
        QList<int> rows;
        for (const QModelIndex& i : list()->selectionModel()->selectedRows())
            rows.append(i.row());
        std::sort(rows.begin(), rows.end());
        return rows;
    }

    /// Selects the first row alone, then adds the others, as a click and Super-clicks would.
    void selectRows(const QList<int>& rows)
    {
        for (qsizetype i = 0; i < rows.size(); ++i)
            list()->selectionModel()->setCurrentIndex(
                list()->model()->index(rows[i], 0),
                (i == 0 ? QItemSelectionModel::ClearAndSelect : QItemSelectionModel::Select)
                    | QItemSelectionModel::Rows);
    }

    QPoint rowCentre(int row) const { return list()->visualRect(list()->model()->index(row, 0)).center(); }

    // The offscreen platform says it cannot raise windows.
    qv::test::LogCapture platformNotes;
    int beeps = 0;
    QList<PanelPlacement::Screen> screens = kOneScreen;
    int grabs = 0;
    int releases = 0;
    bool grantsGrab = true;
    std::function<void(QPointF, SteadyClock::time_point)> pressHandler;
    std::unique_ptr<ClipboardPanel> panel;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

TEST_F(ClipboardPanelTest, ListsRowsThroughItsModel)
{
    showWith(everyKind());
    const QAbstractItemModel* model = list()->model();
    ASSERT_EQ(model->rowCount(), 6);
    const struct {
        int row;
        QString display;
        QVariant toolTip;
        QString accessible;
    } cases[] = {
        {0, "alpha", {}, "Text, alpha, 2 min ago"},
        {2, "640×480", {}, "Image, 640×480, 2 min ago"},
        {3, model->index(3, 0).data().toString(), QStringLiteral("a.txt\nb.png"),
         "Files, " + model->index(3, 0).data().toString() + ", 2 min ago"},
        {4, "too big", {}, "Too large to keep, too big, 2 min ago, Too large"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        const QModelIndex index = model->index(c.row, 0);
        EXPECT_EQ(index.data(Qt::DisplayRole).toString(), c.display);
        EXPECT_EQ(index.data(Qt::ToolTipRole), c.toolTip);
        EXPECT_EQ(index.data(Qt::AccessibleTextRole).toString(), c.accessible);
    }
    // The view starts a drag only from rows that allow one: every row but the oversized one.
    for (int row = 0; row < model->rowCount(); ++row)
        EXPECT_EQ(model->flags(model->index(row, 0)).testFlag(Qt::ItemIsDragEnabled), row != 4) << row;
}

TEST_F(ClipboardPanelTest, RowToolTipFollowsThePointer)
{
    showWith(everyKind());
    QWidget* viewport = list()->viewport();
    QTest::mouseMove(viewport, rowCentre(3));
    EXPECT_EQ(rerurToolTip(viewport), std::optional<QString>(QStringLiteral("a.txt\nb.png")));
    QTest::mouseMove(viewport, rowCentre(0));
    EXPECT_EQ(rerurToolTip(viewport), std::nullopt);
}

TEST_F(ClipboardPanelTest, SizesFollowTheListedRows)
{
    EXPECT_EQ(panel->size(), QSize(420, 118)) << "a new panel is sized for an empty list";
    const struct {
        const char* name;
        QList<ClipboardItem> items;
        QList<int> selectTwo;
        QSize size;
    } cases[] = {
        {"none", {}, {}, {420, 118}},
        {"three", {text("a"), text("b"), text("c")}, {}, {420, 190}},
        {"fifteen", QList<ClipboardItem>(15, text("x")), {}, {420, 600}},
        {"three texts under a kind filter", {text("a"), text("b"), everyKind()[2], text("c")}, {0, 1}, {420, 212}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        make();
        QList<ClipboardItem> items = c.items;
        // Fifteen copies of one item are still fifteen entries.
        for (auto& item : items)
            item = ClipboardItem(QUuid::createUuid(), item.payload(), std::nullopt, std::nullopt, kNow, false);
        showWith(items);
        selectRows(c.selectTwo);
        EXPECT_EQ(panel->size(), c.size);
        EXPECT_EQ(panel->findChild<QLabel*>(QStringLiteral("clipboardPanel.empty"))->isVisible(), items.isEmpty());
        EXPECT_EQ(list()->isVisible(), !items.isEmpty());
    }
}

// In place of an empty list the panel says why it is empty: nothing was copied, or the search hides every copy.
TEST_F(ClipboardPanelTest, TheEmptyListSaysWhetherNothingWasCopiedOrNothingMatches)
{
    const QString nothingCopied = QStringLiteral("Nothing copied yet");
    const QString nothingMatches = QStringLiteral("Nothing matches the search");
    const struct {
        const char* name;
        QList<ClipboardItem> items;
        QString query;
        std::optional<QString> shown;
    } cases[] = {
        {"no copy", {}, {}, nothingCopied},
        {"no copy, with a query", {}, QStringLiteral("zz"), nothingCopied},
        {"copies, none matching", {text("alpha"), text("beta")}, QStringLiteral("zz"), nothingMatches},
        {"copies, one matching", {text("alpha"), text("beta")}, QStringLiteral("be"), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        make();
        showWith(c.items);
        field()->setText(c.query);
        const auto* empty = panel->findChild<QLabel*>(QStringLiteral("clipboardPanel.empty"));
        ASSERT_NE(empty, nullptr);
        EXPECT_EQ(empty->isVisible(), c.shown.has_value());
        if (c.shown)
            EXPECT_EQ(empty->text(), *c.shown);
    }
    // The last copy forgotten while a query hides the others: the history is empty now.
    make();
    showWith({text("alpha")});
    field()->setText(QStringLiteral("zz"));
    panel->reload({});
    EXPECT_EQ(panel->findChild<QLabel*>(QStringLiteral("clipboardPanel.empty"))->text(), nothingCopied);
}

enum class Effect { none, typed, cleared, dismissed, chosen, chosenMany, beep, pin, remove, selected, hotkey };

TEST_F(ClipboardPanelTest, KeyboardMap)
{
    const auto shift = Qt::ShiftModifier;
    const auto super = Qt::MetaModifier;
    const struct {
        const char* name;
        QString query;
        QList<int> select;  // rows of the full list; two or more of one kind set the kind filter
        Key key;
        Effect effect;
        QList<int> rows;  // of the full list: the chosen, pinned, removed or selected items
        bool plain;
        QString typed;
        bool consumed;
    } cases[] = {
        {"escape dismisses", "", {}, {xk::escape, Qt::Key_Escape}, Effect::dismissed, {}, false, "", true},
        {"escape clears a query", "al", {}, {xk::escape, Qt::Key_Escape}, Effect::cleared, {}, false, "", true},
        {"escape clears a kind filter", "", {0, 5}, {xk::escape, Qt::Key_Escape}, Effect::cleared, {}, false, "", true},
        {"shift-escape cancels in the field",
         "",
         {},
         {xk::escape, Qt::Key_Escape, shift},
         Effect::dismissed,
         {},
         false,
         "",
         false},
        {"return chooses", "", {1}, {xk::ret, Qt::Key_Return}, Effect::chosen, {1}, false, "", false},
        {"return on an oversized row beeps", "", {4}, {xk::ret, Qt::Key_Return}, Effect::beep, {}, false, "", false},
        {"shift-return chooses plain text",
         "",
         {0},
         {xk::ret, Qt::Key_Return, shift},
         Effect::chosen,
         {0},
         true,
         "",
         true},
        {"shift-return on an image beeps",
         "",
         {2},
         {xk::ret, Qt::Key_Return, shift},
         Effect::beep,
         {},
         false,
         "",
         true},
        {"return on an image chooses it", "", {2}, {xk::ret, Qt::Key_Return}, Effect::chosen, {2}, false, "", false},
        {"return with two texts chooses both",
         "",
         {0, 5},
         {xk::ret, Qt::Key_Return},
         Effect::chosenMany,
         {0, 5},
         false,
         "",
         false},
        {"two oversized rows beep", "", {}, {xk::ret, Qt::Key_Return}, Effect::beep, {}, false, "", false},
        {"super-p pins", "", {1}, {xk::p, Qt::Key_P, super, "p"}, Effect::pin, {1}, false, "", true},
        {"p types", "", {1}, {xk::p, Qt::Key_P, Qt::NoModifier, "p"}, Effect::typed, {}, false, "p", false},
        {"shift-p types", "", {}, {xk::p, Qt::Key_P, shift, "P"}, Effect::typed, {}, false, "P", false},
        {"digit chooses", "", {}, {xk::two, Qt::Key_2, Qt::NoModifier, "2"}, Effect::chosen, {1}, false, "", true},
        {"keypad digit chooses",
         "",
         {},
         {xk::kp3, Qt::Key_3, Qt::KeypadModifier, "3"},
         Effect::chosen,
         {2},
         false,
         "",
         true},
        {"keypad digit beyond the rows types",
         "",
         {},
         {xk::kp7, Qt::Key_7, Qt::KeypadModifier, "7"},
         Effect::typed,
         {},
         false,
         "7",
         false},
        {"digit beyond the rows types",
         "",
         {},
         {xk::nine, Qt::Key_9, Qt::NoModifier, "9"},
         Effect::typed,
         {},
         false,
         "9",
         false},
        {"zero types", "", {}, {xk::zero, Qt::Key_0, Qt::NoModifier, "0"}, Effect::typed, {}, false, "0", false},
        {"keypad zero types",
         "",
         {},
         {xk::kp0, Qt::Key_0, Qt::KeypadModifier, "0"},
         Effect::typed,
         {},
         false,
         "0",
         false},
        {"a digit after a query types",
         "a",
         {},
         {xk::one, Qt::Key_1, Qt::NoModifier, "1"},
         Effect::typed,
         {},
         false,
         "a1",
         false},
        {"a digit of a multi-selection chooses it all",
         "",
         {0, 5},
         {xk::two, Qt::Key_2, Qt::NoModifier, "2"},
         Effect::chosenMany,
         {0, 5},
         false,
         "",
         true},
        {"a digit with control does nothing",
         "",
         {},
         {xk::one, Qt::Key_1, Qt::ControlModifier, "1"},
         Effect::none,
         {},
         false,
         "",
         false},
        {"down moves", "", {}, {xk::down, Qt::Key_Down}, Effect::selected, {1}, false, "", false},
        {"up stops at the top", "", {}, {xk::up, Qt::Key_Up}, Effect::selected, {0}, false, "", false},
        {"backspace in an empty query removes",
         "",
         {3},
         {xk::backspace, Qt::Key_Backspace},
         Effect::remove,
         {3},
         false,
         "",
         false},
        {"backspace in a query edits it",
         "al",
         {},
         {xk::backspace, Qt::Key_Backspace},
         Effect::typed,
         {},
         false,
         "a",
         false},
        {"the hot key is reported",
         "",
         {},
         {xk::v, Qt::Key_V, Qt::ControlModifier | Qt::AltModifier, "v"},
         Effect::hotkey,
         {},
         false,
         "",
         true},
        {"a key outside the vocabulary", "", {}, {xk::unknown, Qt::Key_unknown}, Effect::none, {}, false, "", false},
        {"typing filters", "", {}, {xk::a, Qt::Key_A, Qt::NoModifier, "a"}, Effect::typed, {}, false, "a", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        make();
        beeps = 0;
        panel->setHotkey(HotkeyBinding{KeyCode::v, {ModifierCombo::control, ModifierCombo::option}});
        QList<ClipboardItem> items = everyKind();
        if (std::string_view(c.name) == "two oversized rows beep")
            items.append(panelItem(payload::Oversized{QStringLiteral("also too big")}));
        showWith(items);
        field()->setText(c.query);
        if (std::string_view(c.name) == "two oversized rows beep")
            selectRows({4, 6});
        else
            selectRows(c.select);
        const QList<ClipboardItem> listedBefore = panel->listedItems();
        const QList<int> selectedBefore = selectedRows();
        QSignalSpy chosen(panel.get(), &ClipboardPanel::chosen);
        QSignalSpy chosenMany(panel.get(), &ClipboardPanel::chosenMany);
        QSignalSpy pins(panel.get(), &ClipboardPanel::togglePinRequested);
        QSignalSpy removes(panel.get(), &ClipboardPanel::removeRequested);
        QSignalSpy hotkeys(panel.get(), &ClipboardPanel::hotkeyPressed);

        EXPECT_EQ(press(c.key), c.consumed);

        const int signals = chosen.count() + chosenMany.count() + pins.count() + removes.count() + hotkeys.count();
        EXPECT_EQ(panel->isVisible(),
                  c.effect != Effect::dismissed && c.effect != Effect::chosen && c.effect != Effect::chosenMany);
        EXPECT_EQ(beeps, c.effect == Effect::beep ? 1 : 0);
        switch (c.effect) {
        case Effect::none:
        case Effect::beep:
            EXPECT_EQ(signals, 0);
            EXPECT_EQ(field()->text(), c.query);
            EXPECT_EQ(panel->listedItems(), listedBefore);
            EXPECT_EQ(selectedRows(), selectedBefore);
            break;
        case Effect::typed:
            EXPECT_EQ(signals, 0);
            EXPECT_EQ(field()->text(), c.typed);
            break;
        case Effect::cleared:
            EXPECT_EQ(signals, 0);
            EXPECT_EQ(field()->text(), QString());
            EXPECT_EQ(panel->kindFilter(), std::nullopt);
            EXPECT_EQ(panel->listedItems().size(), items.size());
            EXPECT_EQ(selectedRows().size(), 1);
            break;
        case Effect::dismissed:
            EXPECT_EQ(signals, 0);
            break;
        case Effect::chosen:
            ASSERT_EQ(chosen.count(), 1);
            EXPECT_EQ(signals, 1);
            EXPECT_EQ(arg<ClipboardItem>(chosen[0][0]), items[c.rows[0]]);
            EXPECT_EQ(chosen[0][1].toBool(), c.plain);
            break;
        case Effect::chosenMany: {
            ASSERT_EQ(chosenMany.count(), 1);
            EXPECT_EQ(signals, 1);
            QList<ClipboardItem> expected;
            for (int row : c.rows)
                expected.append(items[row]);
            EXPECT_EQ(arg<QList<ClipboardItem>>(chosenMany[0][0]), expected);
            EXPECT_EQ(chosenMany[0][1].toBool(), c.plain);
            break;
        }
        case Effect::pin:
            ASSERT_EQ(pins.count(), 1);
            EXPECT_EQ(pins[0][0].toUuid(), items[c.rows[0]].id());
            break;
        case Effect::remove:
            ASSERT_EQ(removes.count(), 1);
            EXPECT_EQ(removes[0][0].toUuid(), items[c.rows[0]].id());
            break;
        case Effect::selected:
            EXPECT_EQ(signals, 0);
            EXPECT_EQ(selectedRows(), c.rows);
            break;
        case Effect::hotkey:
            EXPECT_EQ(hotkeys.count(), 1);
            EXPECT_EQ(signals, 1);
            break;
        }
    }
}

TEST_F(ClipboardPanelTest, EscapeClearsThenDismisses)
{
    showWith(everyKind());
    field()->setText(QStringLiteral("be"));
    ASSERT_EQ(panel->listedItems().size(), 1);
    EXPECT_TRUE(press({xk::escape, Qt::Key_Escape}));
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->listedItems().size(), 6);
    EXPECT_TRUE(press({xk::escape, Qt::Key_Escape}));
    EXPECT_FALSE(panel->isVisible());
}

TEST_F(ClipboardPanelTest, SuperClickKeepsOneKindAndShowAllBringsEveryKindBack)
{
    showWith(everyKind());
    QWidget* viewport = list()->viewport();
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, rowCentre(0));
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::MetaModifier, rowCentre(2));
    EXPECT_EQ(panel->kindFilter(), std::optional(ItemKind::text));
    ASSERT_EQ(panel->listedItems().size(), 2);
    ASSERT_EQ(panel->selectedItems().size(), 1);
    EXPECT_EQ(panel->selectedItems().first().rowPreview(), QStringLiteral("alpha"));
    EXPECT_TRUE(status()->isVisible());
    EXPECT_EQ(status()->height(), 22);
    EXPECT_EQ(panel->findChild<QLabel*>(QStringLiteral("clipboardPanel.filterStatusLabel"))->text(),
              L::string(QStringLiteral("clipboard.panel.filtering.text")));

    QTest::mouseClick(panel->findChild<QPushButton*>(QStringLiteral("clipboardPanel.showAll")), Qt::LeftButton);
    EXPECT_EQ(panel->kindFilter(), std::nullopt);
    EXPECT_EQ(panel->listedItems().size(), 6);
    EXPECT_EQ(selectedRows().size(), 1);
    EXPECT_FALSE(status()->isVisible());
}

TEST_F(ClipboardPanelTest, SingleClicks)
{
    const struct {
        const char* name;
        int row;
        Qt::KeyboardModifiers modifiers;
        QList<int> alsoSelected;
        bool reported;
    } cases[] = {
        {"plain click", 1, Qt::NoModifier, {}, true},
        {"shift-click", 1, Qt::ShiftModifier, {}, false},
        {"super-click", 1, Qt::MetaModifier, {}, false},
        {"click while two rows are selected", 0, Qt::NoModifier, {0, 5}, false},
        {"oversized row", 4, Qt::NoModifier, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        make();
        const QList<ClipboardItem> items = everyKind();
        showWith(items);
        selectRows(c.alsoSelected);
        QSignalSpy clicks(panel.get(), &ClipboardPanel::singleClicked);
        panel->didClick(c.row, ModifierCombo::fromQt(c.modifiers));
        ASSERT_EQ(clicks.count(), c.reported ? 1 : 0);
        if (c.reported)
            EXPECT_EQ(arg<ClipboardItem>(clicks[0][0]), items[c.row]);
        EXPECT_TRUE(panel->isVisible());
    }
    // Rows outside the list are ignored.
    QSignalSpy clicks(panel.get(), &ClipboardPanel::singleClicked);
    panel->didClick(-1, {});
    panel->didClick(99, {});
    EXPECT_EQ(clicks.count(), 0);
}

TEST_F(ClipboardPanelTest, ClicksOnRowsReachTheRules)
{
    const QList<ClipboardItem> items = everyKind();
    showWith(items);
    QSignalSpy clicks(panel.get(), &ClipboardPanel::singleClicked);
    QSignalSpy chosen(panel.get(), &ClipboardPanel::chosen);
    QTest::mouseClick(list()->viewport(), Qt::LeftButton, Qt::ShiftModifier, rowCentre(1));
    EXPECT_EQ(clicks.count(), 0);
    QTest::mouseClick(list()->viewport(), Qt::LeftButton, Qt::NoModifier, rowCentre(5));
    ASSERT_EQ(clicks.count(), 1);
    EXPECT_EQ(arg<ClipboardItem>(clicks[0][0]), items[5]);
    QTest::mouseDClick(list()->viewport(), Qt::LeftButton, Qt::NoModifier, rowCentre(5));
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(arg<ClipboardItem>(chosen[0][0]), items[5]);
    EXPECT_FALSE(panel->isVisible());
}

TEST_F(ClipboardPanelTest, RemovalKeepsTheRowAfterReload)
{
    const struct {
        const char* name;
        int removed;
        int selectedAfter;
    } cases[] = {{"a middle row", 1, 1}, {"the last row", 5, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        make();
        QList<ClipboardItem> items = everyKind();
        showWith(items);
        list()->selectionModel()->setCurrentIndex(list()->model()->index(c.removed, 0),
                                                  QItemSelectionModel::ClearAndSelect);
        QSignalSpy removes(panel.get(), &ClipboardPanel::removeRequested);
        press({xk::backspace, Qt::Key_Backspace});
        ASSERT_EQ(removes.count(), 1);
        items.removeAt(c.removed);
        panel->reload(items);
        EXPECT_EQ(selectedRows(), QList<int>{c.selectedAfter});
    }
}

TEST_F(ClipboardPanelTest, ReloadKeepsTheSelectedItem)
{
    QList<ClipboardItem> items = everyKind();
    showWith(items);
    press({xk::down, Qt::Key_Down});
    press({xk::down, Qt::Key_Down});
    items.prepend(text(QStringLiteral("newest")));
    panel->reload(items);
    EXPECT_EQ(selectedRows(), QList<int>{3});
}

TEST_F(ClipboardPanelTest, MoveReportIsCoalescedAndFlushedByDismissal)
{
    showWith(everyKind());
    QSignalSpy moves(panel.get(), &ClipboardPanel::moved);
    panel->move(300, 200);
    panel->move(310, 210);
    panel->move(320, 220);
    QCoreApplication::processEvents();
    EXPECT_EQ(moves.count(), 0) << "reported only after the delay";
    const QPointF corner = panel->topLeft();
    EXPECT_EQ(panel->movedTopLeft(), std::optional(corner));
    panel->dismiss();
    ASSERT_EQ(moves.count(), 1);
    EXPECT_EQ(moves[0][0].toPointF(), corner);
    EXPECT_EQ(corner, QPointF(320, 1080 - 220));
}

TEST_F(ClipboardPanelTest, MoveReportAfterStillness)
{
    auto env = environment();
    env.moveReportDelay = std::chrono::milliseconds(0);
    panel = std::make_unique<ClipboardPanel>(env);
    showWith(everyKind());
    QSignalSpy moves(panel.get(), &ClipboardPanel::moved);
    panel->move(300, 200);
    panel->move(320, 220);
    ASSERT_TRUE(moves.wait(5000));
    ASSERT_EQ(moves.count(), 1);
    EXPECT_EQ(moves[0][0].toPointF(), QPointF(320, 860));
    panel->dismiss();
    EXPECT_EQ(moves.count(), 1) << "nothing left to flush";
}

TEST_F(ClipboardPanelTest, MovesThatAreNotReported)
{
    const struct {
        const char* name;
        std::function<void(ClipboardPanel&)> between;
    } cases[] = {
        {"a move during a screen change", [](ClipboardPanel& p) { p.screenLayoutDidChange(); }},
        {"a forgotten position", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        make();
        showWith(everyKind());
        QSignalSpy moves(panel.get(), &ClipboardPanel::moved);
        QSignalSpy resets(panel.get(), &ClipboardPanel::resetPositionRequested);
        if (c.between)
            c.between(*panel);
        panel->move(500, 300);
        if (!c.between) {
            EXPECT_TRUE(panel->movedTopLeft().has_value());
            panel->forgetRememberedPosition();
        } else {
            EXPECT_TRUE(panel->isScreenLayoutChanging());
            EXPECT_EQ(panel->movedTopLeft(), std::nullopt);
        }
        QCoreApplication::processEvents();
        EXPECT_FALSE(panel->isScreenLayoutChanging());
        panel->dismiss();
        EXPECT_EQ(moves.count(), 0);
        EXPECT_EQ(resets.count(), 0);
    }
}

TEST_F(ClipboardPanelTest, Placement)
{
    const QList<PanelPlacement::Screen> two{{QRectF(0, 0, 1000, 800), QRectF(0, 0, 1000, 780)},
                                            {QRectF(1000, 0, 1000, 800), QRectF(1000, 0, 1000, 760)}};
    const struct {
        const char* name;
        QList<PanelPlacement::Screen> screens;
        QPointF near;
        std::optional<QPointF> remembered;
        QPointF topLeft;
    } cases[] = {
        {"at the pointer", kOneScreen, {100, 900}, {}, {100, 900}},
        {"clamped at the pointer's screen", kOneScreen, {1900, 500}, {}, {1500, 500}},
        {"at the remembered corner", kOneScreen, {100, 900}, QPointF(700, 600), {700, 600}},
        {"a remembered corner on a screen that is gone", kOneScreen, {100, 900}, QPointF(5000, 600), {100, 900}},
        {"a remembered corner over two screens takes the larger part", two, {100, 500}, QPointF(900, 700), {1000, 700}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        screens = c.screens;
        make();
        panel->reload(everyKind());
        QSignalSpy moves(panel.get(), &ClipboardPanel::moved);
        panel->show(c.near, c.remembered);
        EXPECT_EQ(panel->topLeft(), c.topLeft);
        EXPECT_EQ(panel->movedTopLeft(), std::nullopt);
        auto* reset = panel->findChild<QAction*>(QStringLiteral("clipboardPanel.resetPosition"));
        ASSERT_NE(reset, nullptr);
        EXPECT_EQ(reset->isEnabled(), c.remembered.has_value());
        panel->dismiss();
        EXPECT_EQ(moves.count(), 0) << "the panel's own placement is no user move";
    }
}

TEST_F(ClipboardPanelTest, ResetItem)
{
    auto* reset = panel->findChild<QAction*>(QStringLiteral("clipboardPanel.resetPosition"));
    ASSERT_NE(reset, nullptr);
    panel->reload(everyKind());
    panel->show({100, 900}, QPointF(300, 700));
    EXPECT_TRUE(reset->isVisible());
    EXPECT_TRUE(reset->isEnabled());
    panel->setRemembersPosition(false);
    EXPECT_FALSE(reset->isVisible());
    EXPECT_FALSE(reset->isEnabled());
    panel->setRemembersPosition(true);
    QSignalSpy resets(panel.get(), &ClipboardPanel::resetPositionRequested);
    reset->trigger();
    EXPECT_EQ(resets.count(), 1);
    EXPECT_FALSE(reset->isEnabled());
}

TEST_F(ClipboardPanelTest, HoldsNothingAfterDismissal)
{
    showWith(everyKind());
    field()->setText(QStringLiteral("a"));
    selectRows({0, 5});
    panel->dismiss();
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(list()->model()->rowCount(), 0);
    EXPECT_TRUE(panel->listedItems().isEmpty());
    EXPECT_TRUE(field()->text().isEmpty());
    EXPECT_EQ(panel->kindFilter(), std::nullopt);
    EXPECT_EQ(panel->size(), QSize(420, 118));
    EXPECT_EQ(panel->closeCount(), 1);
    EXPECT_FALSE(panel->holdsKeyboard());
    EXPECT_FALSE(pressHandler) << "presses elsewhere are watched only while shown";
    panel->show({100, 900}, std::nullopt);
    EXPECT_TRUE(panel->listedItems().isEmpty()) << "a showing lists only what the module reloads";
}

TEST_F(ClipboardPanelTest, ClosingHidesAndEmpties)
{
    const struct {
        const char* name;
        std::function<void(ClipboardPanel&)> close;
    } cases[] = {
        {"the title bar's close button",
         [](ClipboardPanel& p) {
             auto* button = p.findChild<QToolButton*>(QStringLiteral("panelTitleBar.close"));
             ASSERT_NE(button, nullptr);
             button->click();
         }},
        {"the window's close", [](ClipboardPanel& p) { p.close(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        make();
        showWith(everyKind());
        panel->move(400, 300);
        QSignalSpy moves(panel.get(), &ClipboardPanel::moved);
        c.close(*panel);
        EXPECT_FALSE(panel->isVisible());
        EXPECT_EQ(panel->closeCount(), 1);
        EXPECT_TRUE(panel->listedItems().isEmpty());
        EXPECT_EQ(moves.count(), 1) << "a pending move is reported before the window goes";
    }
}

// An entry of a row's menu chosen where the menu reaches past the panel is no press elsewhere: the listener tells
// it after the menu closed and went, and the panel keeps the keys. A press Qt never delivered there is elsewhere.
TEST_F(ClipboardPanelTest, APressOnARowMenuPastThePanelKeepsTheKeys)
{
    using namespace std::chrono_literals;
    showWith(everyKind());
    ASSERT_TRUE(panel->holdsKeyboard());
    ASSERT_TRUE(pressHandler);
    const QPoint past = panel->frameGeometry().bottomLeft() + QPoint(30, 12);
    {
        const std::unique_ptr<QMenu> menu = panel->makeRowMenu(0);
        ASSERT_NE(menu, nullptr);
        menu->popup(past - QPoint(20, 8));
        ASSERT_TRUE(menu->geometry().contains(past));
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(menu->mapFromGlobal(past)), QPointF(past), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(menu.get(), &press);
        menu->hide();
    }
    pressHandler(QPointF(past), SteadyClock::now());
    EXPECT_TRUE(panel->holdsKeyboard()) << "the menu's press is the panel's";
    EXPECT_EQ(releases, 0);
    pressHandler(QPointF(past), SteadyClock::now() + 10s);
    EXPECT_FALSE(panel->holdsKeyboard()) << "a later press at that point, on whatever lies there now, is elsewhere";
    EXPECT_TRUE(panel->isVisible());
}

TEST_F(ClipboardPanelTest, KeyboardGrab)
{
    // Granted at once; a press elsewhere gives the keys back and a press into the panel takes them again.
    showWith(everyKind());
    EXPECT_TRUE(panel->holdsKeyboard());
    ASSERT_TRUE(pressHandler);
    pressHandler(QPointF(panel->frameGeometry().center()), SteadyClock::now());
    EXPECT_TRUE(panel->holdsKeyboard()) << "a press into the panel keeps the keys";
    pressHandler(QPointF(panel->frameGeometry().bottomRight() + QPoint(50, 50)), SteadyClock::now());
    EXPECT_FALSE(panel->holdsKeyboard());
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(releases, 1);
    QTest::mouseClick(field(), Qt::LeftButton);
    EXPECT_TRUE(panel->holdsKeyboard());
    panel->dismiss();
    EXPECT_EQ(releases, 2);

    // Refused, then retried a bounded number of times.
    const struct {
        const char* name;
        bool grants;
        int attempts;
    } cases[] = {{"never granted", false, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto env = environment();
        env.grabAttempts = c.attempts;
        grantsGrab = c.grants;
        grabs = 0;
        panel = std::make_unique<ClipboardPanel>(env);
        showWith(everyKind());
        for (int turn = 0; turn < 2 * c.attempts; ++turn)
            QCoreApplication::processEvents();
        EXPECT_EQ(grabs, c.attempts);
        EXPECT_FALSE(panel->holdsKeyboard());
        EXPECT_TRUE(panel->isVisible());
    }
}

// MARK: the row menu

TEST_F(ClipboardPanelTest, theRowMenuOfEachKind)
{
    struct Case {
        const char* name;
        int row;
        QStringList actions;
    };
    const QString copy = QStringLiteral("clipboardPanel.rowMenu.copy");
    const QString pin = QStringLiteral("clipboardPanel.rowMenu.togglePin");
    const QString plain = QStringLiteral("clipboardPanel.rowMenu.pastePlain");
    const QString reveal = QStringLiteral("clipboardPanel.rowMenu.revealFiles");
    const QString remove = QStringLiteral("clipboardPanel.rowMenu.remove");
    const QString separator = QStringLiteral("-");
    const std::vector<Case> cases{
        {"text", 0, {copy, separator, pin, plain, remove}},
        {"link", 1, {copy, separator, pin, plain, remove}},
        {"image", 2, {copy, separator, pin, remove}},
        {"files", 3, {copy, separator, pin, plain, reveal, remove}},
        {"oversized", 4, {pin, remove}},
    };
    showWith(everyKind());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<QMenu> menu = panel->makeRowMenu(c.row);
        ASSERT_TRUE(menu);
        QStringList shown;
        for (const QAction* action : menu->actions())
            shown.append(action->isSeparator() ? separator : action->objectName());
        EXPECT_EQ(shown, c.actions);
        for (const QAction* action : menu->actions())
            EXPECT_EQ(action->isSeparator(), action->text().isEmpty());
    }
    EXPECT_FALSE(panel->makeRowMenu(-1));
    EXPECT_FALSE(panel->makeRowMenu(6)) << "no menu outside the list";
}

TEST_F(ClipboardPanelTest, theRowMenuNamesPinningAndThePlainTextCommand)
{
    struct Case {
        const char* name;
        bool pastes;
        std::optional<QString> target;
        QString title;
    };
    const std::vector<Case> cases{
        {"pasting into a named application", true, QStringLiteral("Text Editor"),
         L::string(QStringLiteral("clipboard.action.pastePlainIn")).arg(QStringLiteral("Text Editor"))},
        {"pasting without a name", true, QString(), L::string(QStringLiteral("clipboard.action.pastePlain"))},
        {"pasting, no application", true, std::nullopt, L::string(QStringLiteral("clipboard.action.pastePlain"))},
        {"only copying", false, QStringLiteral("Text Editor"),
         L::string(QStringLiteral("clipboard.itemAction.copyPlainText"))},
    };
    QList<ClipboardItem> items = everyKind();
    items[0].setPinned(true);
    showWith(items);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        panel->setPastesOnChoose(c.pastes);
        panel->setTargetAppName(c.target);
        const std::unique_ptr<QMenu> menu = panel->makeRowMenu(0);
        const QAction* plain = menu->findChild<QAction*>(QStringLiteral("clipboardPanel.rowMenu.pastePlain"));
        ASSERT_TRUE(plain);
        EXPECT_EQ(plain->text(), c.title);
    }
    EXPECT_EQ(panel->makeRowMenu(0)->findChild<QAction*>(QStringLiteral("clipboardPanel.rowMenu.togglePin"))->text(),
              L::string(QStringLiteral("clipboard.action.unpin")));
    EXPECT_EQ(panel->makeRowMenu(5)->findChild<QAction*>(QStringLiteral("clipboardPanel.rowMenu.togglePin"))->text(),
              L::string(QStringLiteral("clipboard.action.pin")));
}

TEST_F(ClipboardPanelTest, theRowMenuCommandsActOnTheirRowOrTheSelection)
{
    const auto trigger = [this](int row, const char* name) {
        const std::unique_ptr<QMenu> menu = panel->makeRowMenu(row);
        QAction* action = menu ? menu->findChild<QAction*>(QString::fromLatin1(name)) : nullptr;
        ASSERT_TRUE(action) << name;
        action->trigger();
    };
    const QList<ClipboardItem> items = everyKind();

    // Copy from a row of the selection sends the whole selection in row order, else the row alone. Selecting two
    // texts leaves only the texts listed (one kind at a time), so the second text is row 1.
    showWith(items);
    selectRows({5, 0});
    QSignalSpy copies(panel.get(), &ClipboardPanel::copyRequested);
    trigger(1, "clipboardPanel.rowMenu.copy");
    ASSERT_EQ(copies.count(), 1);
    EXPECT_EQ(arg<QList<ClipboardItem>>(copies[0][0]), (QList<ClipboardItem>{items[0], items[5]}));
    EXPECT_FALSE(panel->isVisible());
    showWith(items);
    selectRows({0});
    trigger(3, "clipboardPanel.rowMenu.copy");
    ASSERT_EQ(copies.count(), 2);
    EXPECT_EQ(arg<QList<ClipboardItem>>(copies[1][0]), QList<ClipboardItem>{items[3]});

    // Remove keeps the selected row, not the clicked one, for after the reload.
    showWith(items);
    selectRows({0});
    QSignalSpy removals(panel.get(), &ClipboardPanel::removeRequested);
    trigger(2, "clipboardPanel.rowMenu.remove");
    ASSERT_EQ(removals.count(), 1);
    EXPECT_EQ(removals[0][0].toUuid(), items[2].id());
    EXPECT_TRUE(panel->isVisible());
    QList<ClipboardItem> rest = items;
    rest.removeAt(2);
    panel->reload(rest);
    EXPECT_EQ(panel->selectedItems(), QList<ClipboardItem>{items[0]});

    // Pin stays open; reveal sends the files; plain text chooses as plain text.
    QSignalSpy pins(panel.get(), &ClipboardPanel::togglePinRequested);
    trigger(0, "clipboardPanel.rowMenu.togglePin");
    ASSERT_EQ(pins.count(), 1);
    EXPECT_TRUE(panel->isVisible());
    QSignalSpy reveals(panel.get(), &ClipboardPanel::revealFilesRequested);
    trigger(2, "clipboardPanel.rowMenu.revealFiles");
    ASSERT_EQ(reveals.count(), 1);
    EXPECT_EQ(arg<QList<QUrl>>(reveals[0][0]), kTwoFiles);
    showWith(items);
    selectRows({0});
    QSignalSpy chosen(panel.get(), &ClipboardPanel::chosen);
    trigger(0, "clipboardPanel.rowMenu.pastePlain");
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_TRUE(chosen[0][1].toBool());
}

TEST_F(ClipboardPanelTest, aRowMenuCommandWhoseItemLeftTheListDoesNothing)
{
    const QList<ClipboardItem> items = everyKind();
    showWith(items);
    const std::unique_ptr<QMenu> menu = panel->makeRowMenu(0);
    panel->reload(items.mid(1));
    QSignalSpy copies(panel.get(), &ClipboardPanel::copyRequested);
    QSignalSpy removals(panel.get(), &ClipboardPanel::removeRequested);
    QSignalSpy pins(panel.get(), &ClipboardPanel::togglePinRequested);
    for (QAction* action : menu->actions())
        action->trigger();
    EXPECT_EQ(copies.count() + removals.count() + pins.count(), 0);
    EXPECT_TRUE(panel->isVisible());
}

// While the menu is open its keys go to it, not to the query field; once it closes the field takes them again.
TEST_F(ClipboardPanelTest, theRowMenuHoldsTheKeysWhileItIsOpen)
{
    showWith(everyKind());
    ASSERT_TRUE(panel->holdsKeyboard());
    const int grabsBefore = grabs;
    const int releasesBefore = releases;
    std::optional<bool> fieldHeldKeys;
    QString menuShown;
    QTimer::singleShot(0, panel.get(), [&] {
        QWidget* popup = QApplication::activePopupWidget();
        menuShown = popup ? popup->objectName() : QString();
        fieldHeldKeys = panel->holdsKeyboard();
        if (popup)
            popup->close();
    });
    Q_EMIT list()->customContextMenuRequested(rowCentre(0));
    EXPECT_EQ(menuShown, QStringLiteral("clipboardPanel.rowMenu"));
    EXPECT_EQ(fieldHeldKeys, std::optional(false));
    EXPECT_EQ(releases, releasesBefore + 1);
    EXPECT_EQ(grabs, grabsBefore + 1);
    EXPECT_TRUE(panel->holdsKeyboard());
    EXPECT_TRUE(panel->isVisible());
}

// The panel, its query field and its list are named for a screen reader in the suite's language, and again in the
// other one after a language change; their object names stay the identifiers.
TEST_F(ClipboardPanelTest, ThePanelAndItsControlsAreNamedInTheSuitesLanguage)
{
    for (const char* language : {"pt-BR", "en"}) {
        L::setPreferredLanguage(QString::fromLatin1(language));
        QEvent change(QEvent::LanguageChange);
        QCoreApplication::sendEvent(panel.get(), &change);
        for (const auto& [widget, key] : {std::pair<QWidget*, const char*>{panel.get(), "clipboard.panel.title"},
                                          {field(), "clipboard.panel.filter"},
                                          {list(), "clipboard.panel.list"}}) {
            ASSERT_NE(widget, nullptr) << key;
            const QString name = L::string(QString::fromLatin1(key), QString::fromLatin1(language));
            EXPECT_NE(name, QString::fromLatin1(key)) << language;
            EXPECT_EQ(widget->accessibleName(), name) << language << ' ' << key;
        }
    }
    EXPECT_EQ(panel->objectName(), QStringLiteral("clipboardPanel"));
}

}  // namespace
}  // namespace qv::clipboard
