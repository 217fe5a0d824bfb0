#include <QCoro/QCoroTask>
#include <QFile>

#include <gtest/gtest.h>

#include "QuorvelleCore/Bus/LocalNotificationCenter.h"
#include "QuorvelleCore/Foundation/Json.h"
#include "QuorvelleCore/Settings/InMemoryStore.h"
#include "QuorvelleCore/Settings/PreferencesChanged.h"
#include "QuorvelleCore/Settings/SettingsStore.h"
#include "QuorvelleCore/System/DefaultApplicationWriter.h"
#include "SatelliteFixture.h"
#include "Satellites/WorkspaceHandlerRegistrar.h"

namespace qv::satellites {
namespace {

using Kind = DefaultHandlerError::Kind;
using Handlers = WorkspaceHandlerRegistrar::PreviousHandlers;
using Result = DefaultHandlerRegistering::Result;

const QString kEditor = QStringLiteral("org.example.Editor.desktop");
const QString kWriter = QStringLiteral("org.example.Writer.desktop");
const QString kViewer = QStringLiteral("org.example.Viewer.desktop");
const QString kNotes = QStringLiteral("app.quorvelle.notes.desktop");
const QString kPaint = QStringLiteral("app.quorvelle.paint.desktop");

Result failed(Kind kind, const QString& payload)
{
    return Unexpected(DefaultHandlerError{kind, payload});
}

// The registrar over fixture XDG folders, the real library and writer, and a settings store of its own; an
// assignment can be made to fail.
class RegistrarTest : public ::testing::Test, public test::XdgFixture {
public:  // the edge-case table arranges and acts through these
    RegistrarTest()
    {
        addSystemApplication(QStringLiteral("org.example.Editor.desktop"), QStringLiteral("text/plain;"));
        addSystemApplication(QStringLiteral("org.example.Writer.desktop"), QStringLiteral("text/plain;"));
        addSystemApplication(QStringLiteral("org.example.Viewer.desktop"),
                             QStringLiteral("image/png;image/jpeg;image/bmp;"));
        test::writeFile(systemList(), "[Default Applications]\ntext/plain=org.example.Editor.desktop\n"
                                      "image/png=org.example.Viewer.desktop\nimage/jpeg=org.example.Viewer.desktop\n"
                                      "image/bmp=org.example.Viewer.desktop\n");
    }

    WorkspaceHandlerRegistrar registrar()
    {
        HandlerWorkspace workspace = HandlerWorkspace::xdg(libraryFolders(), userList());
        auto assign = workspace.assign;
        workspace.assign = [this, assign](QString id, QString type) {
            ++assignments;
            if (assignments == failingAssignment) {
                return []() -> QCoro::Task<Expected<void, SuiteError>> {
                    co_return Unexpected(SuiteError{QStringLiteral("test"), 1, QStringLiteral("refused")});
                }();
            }
            return assign(std::move(id), std::move(type));
        };
        return WorkspaceHandlerRegistrar(settings, std::move(workspace), locations());
    }

    Result make(const SatelliteDescriptor& d) { return QCoro::waitFor(registrar().makeDefault(d)); }
    Result restore(const SatelliteDescriptor& d) { return QCoro::waitFor(registrar().restorePreviousDefault(d)); }

    Handlers stored() const { return WorkspaceHandlerRegistrar::previousHandlers(*settings); }
    void store(const QByteArray& json)
    {
        ASSERT_TRUE(memory->set(json, WorkspaceHandlerRegistrar::previousHandlersKey));
    }

    /// The library's default and gio's, which must agree.
    QString currentDefault(const QString& type)
    {
        platform::ApplicationLibrary library(libraryFolders());
        library.refresh();
        const auto entry = library.defaultFor(type);
        const QString ours = entry ? entry->id + QLatin1String(".desktop") : QStringLiteral("none");
        EXPECT_EQ(gioDefault(type), ours) << qPrintable(type);
        return ours;
    }

    std::shared_ptr<InMemoryStore> memory = std::make_shared<InMemoryStore>();
    std::shared_ptr<SettingsStore> settings = std::make_shared<SettingsStore>(
        memory, PreferencesChanged::notificationName,
        SignedChannel::fixed(std::nullopt, std::make_shared<LocalNotificationCenter>()));
    int assignments = 0;
    int failingAssignment = 0;
};

// The Part's edge cases: what each operation answers, what each type's default is afterwards (gio agreeing), and
// what is remembered.
struct EdgeCase {
    const char* name;
    std::function<void(RegistrarTest&)> arrange;
    std::function<Result(RegistrarTest&)> act;
    Result result;
    std::map<QString, QString> defaults;
    Handlers remembered;
};

void PrintTo(const EdgeCase& c, std::ostream* os)
{
    *os << c.name;
}

class RegistrarEdgeCaseTest : public RegistrarTest, public ::testing::WithParamInterface<EdgeCase> {};

TEST_P(RegistrarEdgeCaseTest, AnswersLeavesTheDefaultsAndRemembers)
{
    const EdgeCase& c = GetParam();
    if (c.arrange)
        c.arrange(*this);
    EXPECT_EQ(c.act(*this), c.result);
    for (const auto& [type, id] : c.defaults)
        EXPECT_EQ(currentDefault(type), id) << qPrintable(type);
    EXPECT_EQ(stored(), c.remembered);
}

const SatelliteDescriptor& notes()
{
    return SatelliteDescriptor::notes();
}
const SatelliteDescriptor& paint()
{
    return SatelliteDescriptor::paint();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RegistrarEdgeCaseTest,
    ::testing::Values(
        EdgeCase{"NoInstalledCopy",
                 nullptr,
                 [](RegistrarTest& t) { return t.make(notes()); },
                 failed(Kind::notInstalled, QStringLiteral("Quorvelle Notes")),
                 {{QStringLiteral("text/plain"), kEditor}},
                 {}},
        EdgeCase{"ACopyWithoutItsDesktopEntry",
                 [](RegistrarTest& t) {
                     t.installSatellite(notes());
                     QFile::remove(t.locations().applicationsFolder + QLatin1String("/app.quorvelle.notes.desktop"));
                 },
                 [](RegistrarTest& t) { return t.make(notes()); },
                 failed(Kind::notInstalled, QStringLiteral("Quorvelle Notes")),
                 {{QStringLiteral("text/plain"), kEditor}},
                 {}},
        EdgeCase{"TheSystemInstallLocation",
                 [](RegistrarTest& t) { t.installSatellite(notes(), false); },
                 [](RegistrarTest& t) { return t.make(notes()); },
                 Result{},
                 {{QStringLiteral("text/plain"), kNotes}},
                 {{QStringLiteral("text/plain"), kEditor}}},
        EdgeCase{"TheHomeFolderInstallLocation",
                 [](RegistrarTest& t) { t.installSatellite(notes(), true); },
                 [](RegistrarTest& t) { return t.make(notes()); },
                 Result{},
                 {{QStringLiteral("text/plain"), kNotes}},
                 {{QStringLiteral("text/plain"), kEditor}}},
        EdgeCase{"AlreadyTheDefaultKeepsTheEarlierMember",
                 [](RegistrarTest& t) {
                     t.installSatellite(notes());
                     ASSERT_TRUE(
                         DefaultApplicationWriter::setDefault(QStringLiteral("text/plain"), kNotes, t.userList()));
                     t.store(R"({"text/plain":"org.example.Writer.desktop"})");
                 },
                 [](RegistrarTest& t) { return t.make(notes()); },
                 Result{},
                 {{QStringLiteral("text/plain"), kNotes}},
                 {{QStringLiteral("text/plain"), kWriter}}},
        EdgeCase{"NoPreviousHandlerRecordsNothing",
                 [](RegistrarTest& t) {
                     t.installSatellite(notes());
                     test::writeFile(t.systemList(), "");
                     QFile::remove(t.systemData() + QLatin1String("/applications/org.example.Editor.desktop"));
                     QFile::remove(t.systemData() + QLatin1String("/applications/org.example.Writer.desktop"));
                 },
                 [](RegistrarTest& t) { return t.make(notes()); },
                 Result{},
                 {{QStringLiteral("text/plain"), kNotes}},
                 {}},
        EdgeCase{"TheRememberedApplicationRemovedGoesToTheSystemDefault",
                 [](RegistrarTest& t) {
                     t.installSatellite(notes());
                     ASSERT_EQ(t.make(notes()), Result{});
                     t.store(R"({"text/plain":"org.example.Gone.desktop"})");
                 },
                 [](RegistrarTest& t) { return t.restore(notes()); },
                 Result{},
                 {{QStringLiteral("text/plain"), kEditor}},
                 {}},
        EdgeCase{"AMemberNamingTheSatelliteGoesToTheSystemDefault",
                 [](RegistrarTest& t) {
                     t.installSatellite(notes());
                     ASSERT_EQ(t.make(notes()), Result{});
                     t.store(R"({"text/plain":"app.quorvelle.notes.desktop"})");
                 },
                 [](RegistrarTest& t) { return t.restore(notes()); },
                 Result{},
                 {{QStringLiteral("text/plain"), kEditor}},
                 {}},
        EdgeCase{"NoSystemDefaultKeepsTheMember",
                 [](RegistrarTest& t) {
                     t.installSatellite(notes());
                     ASSERT_EQ(t.make(notes()), Result{});
                     test::writeFile(t.systemList(), "");
                     QFile::remove(t.systemData() + QLatin1String("/applications/org.example.Editor.desktop"));
                     QFile::remove(t.systemData() + QLatin1String("/applications/org.example.Writer.desktop"));
                 },
                 [](RegistrarTest& t) { return t.restore(notes()); },
                 failed(Kind::notInstalled, QStringLiteral("text/plain")),
                 {{QStringLiteral("text/plain"), kNotes}},
                 {{QStringLiteral("text/plain"), kEditor}}},
        EdgeCase{"TheSystemDefaultIsNeverTheSatellite",
                 [](RegistrarTest& t) {
                     t.installSatellite(notes());
                     ASSERT_EQ(t.make(notes()), Result{});
                     // Only the satellite's own entry and one other list the type; none is a listed default.
                     test::writeFile(t.systemList(), "");
                     QFile::remove(t.systemData() + QLatin1String("/applications/org.example.Editor.desktop"));
                     t.store("{}");
                 },
                 [](RegistrarTest& t) { return t.restore(notes()); },
                 Result{},
                 {{QStringLiteral("text/plain"), kWriter}},
                 {}},
        EdgeCase{"AnAssignmentFailingInTheMiddleOfPaintsTypes",
                 [](RegistrarTest& t) {
                     t.installSatellite(paint());
                     t.failingAssignment = 2;
                 },
                 [](RegistrarTest& t) { return t.make(paint()); },
                 failed(Kind::refused, QStringLiteral("Quorvelle Paint")),
                 {{QStringLiteral("image/png"), kPaint},
                  {QStringLiteral("image/jpeg"), kViewer},
                  {QStringLiteral("image/bmp"), kViewer}},
                 {{QStringLiteral("image/png"), kViewer}}},
        EdgeCase{"ARestoreFailingInTheMiddleOfPaintsTypes",
                 [](RegistrarTest& t) {
                     t.installSatellite(paint());
                     ASSERT_EQ(t.make(paint()), Result{});
                     t.assignments = 0;
                     t.failingAssignment = 2;
                 },
                 [](RegistrarTest& t) { return t.restore(paint()); },
                 failed(Kind::refused, QStringLiteral("Quorvelle Paint")),
                 {{QStringLiteral("image/png"), kViewer},
                  {QStringLiteral("image/jpeg"), kPaint},
                  {QStringLiteral("image/bmp"), kPaint}},
                 {{QStringLiteral("image/jpeg"), kViewer}, {QStringLiteral("image/bmp"), kViewer}}},
        EdgeCase{"AStoredValueNotAnObjectOfStringsIsReplaced",
                 [](RegistrarTest& t) {
                     t.installSatellite(notes());
                     t.store(R"({"image/png":3,"text/html":"x.desktop"})");
                 },
                 [](RegistrarTest& t) { return t.make(notes()); },
                 Result{},
                 {{QStringLiteral("text/plain"), kNotes}},
                 {{QStringLiteral("text/plain"), kEditor}}},
        EdgeCase{"AStoredValueNotAnObjectRestoresToTheSystemDefault",
                 [](RegistrarTest& t) {
                     t.installSatellite(notes());
                     ASSERT_EQ(t.make(notes()), Result{});
                     test::writeFile(t.systemList(), "[Default Applications]\ntext/plain=org.example.Writer.desktop\n");
                     t.store("[\"org.example.Editor.desktop\"]");
                 },
                 [](RegistrarTest& t) { return t.restore(notes()); },
                 Result{},
                 {{QStringLiteral("text/plain"), kWriter}},
                 {}},
        EdgeCase{"AnUnknownTypeStopsAfterTheTypesBeforeIt",
                 [](RegistrarTest& t) { t.installSatellite(notes()); },
                 [](RegistrarTest& t) {
                     SatelliteDescriptor d = notes();
                     d.defaultHandlerTypes.append(QStringLiteral("application/x-quorvelle-no-such-type"));
                     return t.make(d);
                 },
                 failed(Kind::unknownContentType, QStringLiteral("application/x-quorvelle-no-such-type")),
                 {{QStringLiteral("text/plain"), kNotes}},
                 {{QStringLiteral("text/plain"), kEditor}}},
        EdgeCase{"ADescriptorWithoutTypesChangesNothing",
                 [](RegistrarTest& t) { t.installSatellite(SatelliteDescriptor::explorer()); },
                 [](RegistrarTest& t) {
                     const auto made = t.make(SatelliteDescriptor::explorer());
                     EXPECT_EQ(t.restore(SatelliteDescriptor::explorer()), Result{});
                     EXPECT_FALSE(QFile::exists(t.userList()));
                     return made;
                 },
                 Result{},
                 {{QStringLiteral("text/plain"), kEditor}},
                 {}},
        EdgeCase{"ADescriptorWithoutTypesStillNeedsItsCopy",
                 nullptr,
                 [](RegistrarTest& t) { return t.make(SatelliteDescriptor::explorer()); },
                 failed(Kind::notInstalled, QStringLiteral("Quorvelle Explorer")),
                 {},
                 {}},
        EdgeCase{"ADescriptorsOwnFallbackThatIsGone",
                 [](RegistrarTest& t) {
                     t.installSatellite(notes());
                     ASSERT_EQ(t.make(notes()), Result{});
                     t.store("{}");
                 },
                 [](RegistrarTest& t) {
                     SatelliteDescriptor d = notes();
                     d.fallbackHandler = QStringLiteral("org.example.Gone.desktop");
                     return t.restore(d);
                 },
                 failed(Kind::notInstalled, QStringLiteral("org.example.Gone")),
                 {{QStringLiteral("text/plain"), kNotes}},
                 {}},
        EdgeCase{"ADescriptorsOwnFallback",
                 [](RegistrarTest& t) {
                     t.installSatellite(notes());
                     ASSERT_EQ(t.make(notes()), Result{});
                     t.store("{}");
                 },
                 [](RegistrarTest& t) {
                     SatelliteDescriptor d = notes();
                     d.fallbackHandler = kWriter;
                     return t.restore(d);
                 },
                 Result{},
                 {{QStringLiteral("text/plain"), kWriter}},
                 {}}),
    [](const ::testing::TestParamInfo<EdgeCase>& info) { return std::string(info.param.name); });

// The user chose another application after the satellite took the type: restoring leaves that choice alone and
// forgets the stale member.
TEST_F(RegistrarTest, ARestoreKeepsTheUsersLaterChoice)
{
    installSatellite(notes());
    ASSERT_EQ(make(notes()), Result{});
    EXPECT_EQ(currentDefault(QStringLiteral("text/plain")), kNotes);
    EXPECT_EQ(stored(), (Handlers{{QStringLiteral("text/plain"), kEditor}}));

    ASSERT_TRUE(DefaultApplicationWriter::setDefault(QStringLiteral("text/plain"), kWriter, userList()));
    const QByteArray chosen = read(userList());
    assignments = 0;
    EXPECT_EQ(restore(notes()), Result{});
    EXPECT_EQ(assignments, 0);
    EXPECT_EQ(read(userList()), chosen);
    EXPECT_EQ(currentDefault(QStringLiteral("text/plain")), kWriter);
    EXPECT_EQ(stored(), Handlers{});
}

}  // namespace
}  // namespace qv::satellites
