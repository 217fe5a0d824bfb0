// The agent's folder-pick requests: the signed notification and the launch option, the one picker window, the
// start order around it, and what Select and the close button store; offscreen.
#include <QJsonDocument>
#include <QPromise>
#include <QPushButton>
#include <QSignalSpy>

#include "ExplorerApp/ExplorerAppDelegate.h"
#include "ExplorerApp/ListViewController.h"
#include "ExplorerApp/PickFolderBarView.h"
#include "ExplorerWindowTestSupport.h"
#include "QuorvelleCore/Bus/LocalNotificationCenter.h"
#include "QuorvelleCore/Bus/SessionToken.h"
#include "QuorvelleCoreUI/InstanceHandOver.h"
#include "QuorvelleCoreUI/TabbedWindow.h"

namespace qv::explorerapp::test {
namespace {

using explorer::ExplorerSettings;
using explorer::PickFolderRequest;

const QString kCategory = QStringLiteral("app.quorvelle.explorer.pickFolder");
const QString kName = QString::fromLatin1(PickFolderRequest::notificationName);

SessionToken tokenOf(char fill)
{
    return *SessionToken::fromBytes(QByteArray(SessionToken::byteCount, fill));
}

/// The suite domain, answering reads only once released: the start-up stays in its load meanwhile.
class GatedPreferences final : public PreferencesProviding {
public:
    explicit GatedPreferences(std::shared_ptr<PreferencesProviding> inner) : m_inner(std::move(inner)) {}

    QFuture<std::optional<QByteArray>> data(const QString& key) override
    {
        if (!m_gated)
            return m_inner->data(key);
        auto promise = std::make_shared<QPromise<std::optional<QByteArray>>>();
        promise->start();
        m_waiting.append({key, promise});
        return promise->future();
    }
    QFuture<bool> setData(const QByteArray& bytes, const QString& key) override { return m_inner->setData(bytes, key); }
    Subscription changes(QObject* context, KeyHandler onKey, std::function<void()> onFinished) override
    {
        return m_inner->changes(context, std::move(onKey), std::move(onFinished));
    }

    void release()
    {
        m_gated = false;
        for (auto& [key, promise] : std::exchange(m_waiting, {})) {
            promise->addResult(m_inner->data(key).result());
            promise->finish();
        }
    }

private:
    std::shared_ptr<PreferencesProviding> m_inner;
    bool m_gated = true;
    QList<std::pair<QString, std::shared_ptr<QPromise<std::optional<QByteArray>>>>> m_waiting;
};

class ExplorerPickerTest : public ::testing::Test {
protected:
    ExplorerWindowBench bench;
    std::shared_ptr<LocalNotificationCenter> center = std::make_shared<LocalNotificationCenter>();
    SignedChannel agent = SignedChannel::fixed(tokenOf('k'), center);
    std::unique_ptr<LogCapture> log = std::make_unique<LogCapture>();

    std::unique_ptr<ExplorerAppDelegate> make(std::shared_ptr<PreferencesProviding> preferences = nullptr)
    {
        ExplorerAppDelegate::Environment environment;
        environment.preferences = preferences ? preferences : bench.preferences;
        environment.standardDefaults = std::make_shared<InMemoryStore>();
        environment.window = bench.services();
        environment.pickChannel = SignedChannel::fixed(tokenOf('k'), center);
        environment.exit = [] {};
        return std::make_unique<ExplorerAppDelegate>(std::move(environment));
    }

    static void launch(ExplorerAppDelegate& delegate, const QStringList& arguments = {})
    {
        QSignalSpy finished(&delegate, &ExplorerAppDelegate::launchFinished);
        delegate.applicationDidFinishLaunching(arguments);
        ASSERT_TRUE(finished.count() > 0 || finished.wait());
    }

    /// Posts a signed request and waits until the delegate heard it.
    void request(ExplorerAppDelegate& delegate,
                 const QJsonObject& payload = PickFolderRequest::userInfo(PickFolderRequest::Target::startFolder))
    {
        QSignalSpy heard(&delegate, &ExplorerAppDelegate::pickFolderRequested);
        ASSERT_TRUE(agent.post(kName, payload));
        ASSERT_TRUE(heard.wait());
    }

    static QList<ExplorerWindowController*> pickers(const ExplorerAppDelegate& delegate)
    {
        QList<ExplorerWindowController*> found;
        for (ExplorerWindowController* controller : delegate.windowControllers())
            if (controller->mode() == ExplorerWindowMode::pickFolder)
                found.append(controller);
        return found;
    }

    std::optional<QString> storedStartFolder()
    {
        const auto stored = bench.preferences->value<ExplorerSettings>(ExplorerSettings::key()).result();
        return stored ? stored->startFolder : std::nullopt;
    }
};

// The launch option and its value are the explorer's own: neither reaches the folders to open, and the value is
// never made a path in the working folder. After "--" everything is a document.
TEST(ExplorerPickerOptionsTest, theLaunchOptionAndItsValueAreTakenOutBeforeTheFolders)
{
    struct Case {
        QStringList arguments;
        QStringList kept;
    };
    const Case cases[] = {
        {{"--pick-folder", "explorer.startFolder"}, {}},
        {{"/a", "--pick-folder", "explorer.startFolder", "/b"}, {"/a", "/b"}},
        {{"--pick-folder", "desconhecido", "/b"}, {"/b"}},
        {{"/a", "--pick-folder"}, {"/a"}},
        {{"--qv-restore-windows", "/a"}, {"--qv-restore-windows", "/a"}},
        {{"/a", "--", "--pick-folder", "explorer.startFolder"}, {"/a", "--", "--pick-folder", "explorer.startFolder"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        EXPECT_EQ(ExplorerAppDelegate::withoutOwnOptions(c.arguments), c.kept);
    }
    const QStringList paths = InstanceHandOver::documentPaths(
        ExplorerAppDelegate::withoutOwnOptions({"--pick-folder", "explorer.startFolder"}), QStringLiteral("/tmp"));
    EXPECT_TRUE(paths.isEmpty()) << paths.join(u' ').toStdString();
}

// A signed request opens one picker at the start folder; a second only brings it forward, and says so.
TEST_F(ExplorerPickerTest, aSignedRequestOpensOnePickerAndASecondOnlyRaisesIt)
{
    ExplorerSettings settings;
    settings.startFolder = bench.folder(QStringLiteral("início ç"));
    ASSERT_TRUE(bench.preferences->set(settings, ExplorerSettings::key()).result());
    auto delegate = make();
    launch(*delegate);
    ASSERT_EQ(delegate->windowControllers().size(), 1);
    log->clear();

    request(*delegate);
    ASSERT_EQ(pickers(*delegate).size(), 1);
    ExplorerWindowController* picker = pickers(*delegate).front();
    EXPECT_EQ(picker->currentFolder(), *settings.startFolder);
    request(*delegate);
    EXPECT_EQ(pickers(*delegate), QList<ExplorerWindowController*>{picker});
    EXPECT_EQ(log->messages(kCategory),
              (QStringList{QStringLiteral("pedido por notificação: explorer.startFolder, pronto=true"),
                           QStringLiteral("seletor aberto para explorer.startFolder"),
                           QStringLiteral("pedido por notificação: explorer.startFolder, pronto=true"),
                           QStringLiteral("seletor já aberto para explorer.startFolder: trazido para a frente")}));
    // A picker is never the front browse window: folders asked for open beside it.
    EXPECT_NE(delegate->frontController(), picker);
}

// Unsigned, forged and target-less requests do nothing; the signed one posted after them is the only one heard.
TEST_F(ExplorerPickerTest, unsignedForgedAndTargetlessRequestsDoNothing)
{
    auto delegate = make();
    launch(*delegate);
    QSignalSpy heard(delegate.get(), &ExplorerAppDelegate::pickFolderRequested);
    const QByteArray plain = QJsonDocument(PickFolderRequest::userInfo(PickFolderRequest::Target::startFolder))
                                 .toJson(QJsonDocument::Compact);
    ASSERT_TRUE(center->post(kName, QString::fromUtf8(plain)));
    ASSERT_TRUE(SignedChannel::fixed(tokenOf('x'), center)
                    .post(kName, PickFolderRequest::userInfo(PickFolderRequest::Target::startFolder)));
    ASSERT_TRUE(agent.post(kName, QJsonObject{{QStringLiteral("target"), QStringLiteral("explorer.outra")}}));
    ASSERT_TRUE(agent.post(kName, QJsonObject{{QStringLiteral("target"), 3}}));
    EXPECT_TRUE(pickers(*delegate).isEmpty());
    request(*delegate);
    EXPECT_EQ(heard.count(), 1);
    EXPECT_EQ(pickers(*delegate).size(), 1);
}

// A request heard while the start-up still loads the preferences waits; the picker then opens first, and the
// folders asked for meanwhile, and later, open in browse windows, never in the picker.
TEST_F(ExplorerPickerTest, aRequestDuringStartUpOpensFirstAndFoldersOpenInBrowseWindows)
{
    auto gated = std::make_shared<GatedPreferences>(bench.preferences);
    auto delegate = make(gated);
    QSignalSpy finished(delegate.get(), &ExplorerAppDelegate::launchFinished);
    delegate->applicationDidFinishLaunching({});
    ASSERT_FALSE(delegate->isReady());
    const QString early = bench.folder(QStringLiteral("cedo"));
    delegate->open({early});
    request(*delegate);
    EXPECT_TRUE(delegate->windowControllers().isEmpty());
    EXPECT_TRUE(log->messages(kCategory).contains(
        QStringLiteral("pedido por notificação: explorer.startFolder, pronto=false")));

    gated->release();
    ASSERT_TRUE(finished.count() > 0 || finished.wait());
    auto controllers = delegate->windowControllers();
    ASSERT_EQ(controllers.size(), 2);
    EXPECT_EQ(controllers[0]->mode(), ExplorerWindowMode::pickFolder);
    EXPECT_EQ(controllers[1]->mode(), ExplorerWindowMode::browse);
    EXPECT_EQ(controllers[1]->currentFolder(), early);

    const QString late = bench.folder(QStringLiteral("tarde"));
    delegate->open({late});
    controllers = delegate->windowControllers();
    ASSERT_EQ(controllers.size(), 2);
    EXPECT_EQ(controllers[0]->currentFolder(), bench.root.path());
    EXPECT_EQ(controllers[1]->currentFolder(), late);
}

// The launch option with the start-folder target alone opens only the picker; an unknown target is ignored and the
// launch opens its one default window.
TEST_F(ExplorerPickerTest, theLaunchOptionAloneOpensOnlyThePickerAndAnUnknownTargetIsIgnored)
{
    auto delegate = make();
    launch(*delegate, {QStringLiteral("--pick-folder"), QStringLiteral("explorer.startFolder")});
    ASSERT_EQ(delegate->windowControllers().size(), 1);
    EXPECT_EQ(delegate->windowControllers()[0]->mode(), ExplorerWindowMode::pickFolder);
    EXPECT_TRUE(
        log->messages(kCategory).contains(QStringLiteral("pedido por argumento de lançamento: explorer.startFolder")));

    auto other = make();
    launch(*other, {QStringLiteral("--pick-folder"), QStringLiteral("explorer.algo")});
    ASSERT_EQ(other->windowControllers().size(), 1);
    EXPECT_EQ(other->windowControllers()[0]->mode(), ExplorerWindowMode::browse);
}

// Select stores the one selected folder, else the shown folder (nothing, two folders or a file selected); the
// window's close button stores nothing.
TEST_F(ExplorerPickerTest, selectStoresTheChosenFolderAndTheCloseButtonStoresNothing)
{
    const QString shown = bench.folder(QStringLiteral("mostrada"));
    const QString one = bench.folder(QStringLiteral("mostrada/uma ç"));
    bench.folder(QStringLiteral("mostrada/outra"));
    bench.file(QStringLiteral("mostrada/arquivo\nnovo.txt"));
    ExplorerSettings settings;
    settings.startFolder = bench.root.path();

    enum class Selection { none, oneFolder, twoFolders, file, closed };
    struct Case {
        Selection selection;
        QString stored;
    };
    for (const Case& c :
         {Case{Selection::oneFolder, one}, Case{Selection::none, shown}, Case{Selection::twoFolders, shown},
          Case{Selection::file, shown}, Case{Selection::closed, bench.root.path()}}) {
        SCOPED_TRACE(int(c.selection));
        ASSERT_TRUE(bench.preferences->set(settings, ExplorerSettings::key()).result());
        auto delegate = make();
        launch(*delegate, PickFolderRequest::launchArguments(PickFolderRequest::Target::startFolder));
        ExplorerWindowController* picker = pickers(*delegate).value(0);
        ASSERT_TRUE(picker);
        EXPECT_EQ(picker->currentFolder(), bench.root.path());
        picker->open(shown, explorer::OpenTarget::sameWindow);
        ASSERT_TRUE(
            waitUntil([&] { return picker->currentFolder() == shown && picker->list()->entries().size() == 3; }));
        const auto& entries = picker->list()->entries();
        for (qsizetype i = 0; i < entries.size(); ++i) {
            const bool isOne = entries[i].id == one;
            if ((c.selection == Selection::oneFolder && isOne) || (c.selection == Selection::closed && isOne)
                || (c.selection == Selection::twoFolders && entries[i].isDirectory)
                || (c.selection == Selection::file && !entries[i].isDirectory))
                picker->list()->select(i, true);
        }
        if (c.selection == Selection::closed) {
            picker->window()->performClose(TabbedWindow::CloseGesture::window);
        } else {
            picker->pickFolderBar()->selectButton()->click();
        }
        ASSERT_TRUE(waitUntil([&] { return pickers(*delegate).isEmpty(); }));
        // The quit stores whatever is still on its way.
        delegate->terminate();
        ASSERT_TRUE(waitUntil([&] { return storedStartFolder() == c.stored; }));
    }
}

// A window closed just before the application goes, its own deletion still waiting for the event loop, goes with
// the application: it works over the application's recents and writer, which go too, and a later turn of the loop
// (the next launch's) must find nothing of it.
TEST_F(ExplorerPickerTest, aWindowClosedJustBeforeTheApplicationGoesGoesWithIt)
{
    for (const bool byCloseButton : {false, true}) {
        SCOPED_TRACE(byCloseButton);
        auto delegate = make();
        launch(*delegate, PickFolderRequest::launchArguments(PickFolderRequest::Target::startFolder));
        const QPointer<ExplorerWindowController> picker = pickers(*delegate).value(0);
        ASSERT_TRUE(picker);
        QSignalSpy closed(picker.data(), &ExplorerWindowController::closed);
        if (byCloseButton)
            picker->window()->performClose(TabbedWindow::CloseGesture::window);
        else
            picker->pickFolderBar()->selectButton()->click();
        // Only the queued close notice: the deletion it asks for stays waiting, as when the loop gave up its turn.
        QCoreApplication::sendPostedEvents(picker.data(), QEvent::MetaCall);
        ASSERT_EQ(closed.count(), 1);
        ASSERT_TRUE(pickers(*delegate).isEmpty());
        ASSERT_TRUE(picker);
        delegate->terminate();
        delegate.reset();
        EXPECT_FALSE(picker);
        // What is left of the window (its deletion, the reads it began) runs now, over nothing that went.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

}  // namespace
}  // namespace qv::explorerapp::test
