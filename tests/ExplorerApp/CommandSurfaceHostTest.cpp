#include <QPointer>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include "ExplorerApp/CommandSurfaceHost.h"
#include "ExplorerApp/CommandSurfaceView.h"

namespace {

using qv::ModifierCombo;
using qv::explorer::CommandContext;
using qv::explorer::CommandID;
using qv::explorer::CommandSurface;
using qv::explorerapp::CommandMenuKeys;
using qv::explorerapp::CommandSurfaceHost;
using qv::explorerapp::CommandSurfaceView;

// A surface that records what the host hands it.
class RecordingSurface final : public CommandSurfaceView {
public:
    explicit RecordingSurface(CommandSurface kind, int height) : m_kind(kind), m_height(height) {}

    CommandSurface kind() const override { return m_kind; }
    int surfaceHeight() const override { return m_height; }
    int minimumSurfaceWidth() const override { return 100; }
    void applyContext(const CommandContext& context) override { contexts << context; }
    void applyKeys(const CommandMenuKeys& keys) override { keys_ << keys; }
    void applyLanguage() override {}
    std::optional<Anchor> anchor(CommandID) const override { return std::nullopt; }

    void setHeight(int height)
    {
        m_height = height;
        Q_EMIT surfaceHeightChanged();
    }
    void press(CommandID id) { Q_EMIT commandChosen(id); }

    QList<CommandContext> contexts;
    QList<CommandMenuKeys> keys_;

private:
    CommandSurface m_kind;
    int m_height;
};

TEST(CommandSurfaceHostTest, keysOrAContextNeverSetAreNotApplied)
{
    auto* bar = new RecordingSurface(CommandSurface::commandBar, 38);
    CommandSurfaceHost host(bar);
    EXPECT_TRUE(bar->contexts.isEmpty());
    EXPECT_TRUE(bar->keys_.isEmpty());
    EXPECT_EQ(host.accessoryHeight(), 38);
    EXPECT_EQ(host.height(), 38);
    // Not laid out by a window yet: the default width.
    EXPECT_EQ(host.width(), 600);
    EXPECT_EQ(bar->parentWidget(), &host);
}

TEST(CommandSurfaceHostTest, swappingSurfacesCarriesTheCommandsTheKeysAndTheContextOver)
{
    auto* ribbon = new RecordingSurface(CommandSurface::ribbon, 120);
    CommandSurfaceHost host(ribbon);
    QSignalSpy chosen(&host, &CommandSurfaceHost::commandChosen);
    QSignalSpy heights(&host, &CommandSurfaceHost::accessoryHeightChanged);
    const CommandMenuKeys keys{{ModifierCombo::command, qv::TwinRule::universalFive}};
    const CommandContext context = CommandContext::neutral(QStringLiteral("/srv/dados/relatório"));
    host.setKeys(keys);
    host.setContext(context);
    ribbon->press(CommandID::copy);
    ASSERT_EQ(chosen.size(), 1);

    auto* bar = new RecordingSurface(CommandSurface::commandBar, 38);
    QPointer<RecordingSurface> old(ribbon);
    host.install(bar);
    EXPECT_EQ(host.surface(), bar);
    EXPECT_EQ(bar->keys_, QList<CommandMenuKeys>{keys});
    EXPECT_EQ(bar->contexts, QList<CommandContext>{context});
    EXPECT_EQ(heights.size(), 1);
    EXPECT_EQ(heights.last().at(0).toInt(), 38);
    EXPECT_EQ(host.height(), 38);

    // The old surface is no longer heard and goes away.
    ribbon->press(CommandID::cut);
    ribbon->setHeight(26);
    bar->press(CommandID::paste);
    ASSERT_EQ(chosen.size(), 2);
    EXPECT_EQ(chosen.last().at(0).value<CommandID>(), CommandID::paste);
    EXPECT_EQ(heights.size(), 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(old.isNull());
}

TEST(CommandSurfaceHostTest, aHeightChangeIsReportedOnce)
{
    auto* ribbon = new RecordingSurface(CommandSurface::ribbon, 120);
    CommandSurfaceHost host(ribbon);
    QSignalSpy heights(&host, &CommandSurfaceHost::accessoryHeightChanged);
    ribbon->setHeight(26);
    ribbon->setHeight(26);
    host.surfaceHeightDidChange();
    ASSERT_EQ(heights.size(), 1);
    EXPECT_EQ(heights[0][0].toInt(), 26);
    EXPECT_EQ(host.height(), 26);

    // Installing the surface shown now wires it again without doubling its signals.
    host.install(ribbon);
    QSignalSpy chosen(&host, &CommandSurfaceHost::commandChosen);
    ribbon->press(CommandID::open);
    EXPECT_EQ(chosen.size(), 1);
    ribbon->setHeight(120);
    EXPECT_EQ(heights.size(), 2);
}

}  // namespace
