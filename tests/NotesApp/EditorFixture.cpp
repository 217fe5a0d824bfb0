#include "EditorFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTest>

#include "NotesApp/EditorViewController.h"
#include "NotesApp/NotesTextView.h"
#include "NotesCore/TextFile.h"

#include <gtest/gtest.h>

namespace qv::notesapp {

QStringList ScriptedQuestions::alertMessages(const QString& titleKey) const
{
    QStringList messages;
    for (const QString& alert : alerts)
        if (alert.startsWith(titleKey + u':'))
            messages << alert.mid(titleKey.size() + 1);
    return messages;
}

QCoro::Task<ScriptedQuestions::Answer> ScriptedQuestions::askToSaveBeforeClosing(QPointer<TabbedWindow>, QString,
                                                                                 ShortcutPolicy)
{
    ++closeQuestions;
    co_return closeAnswer;
}

QCoro::Task<DiskChangeAnswer> ScriptedQuestions::askAboutDiskChange(QPointer<TabbedWindow>, QString)
{
    ++diskChangeQuestions;
    co_return diskChangeAnswer;
}

QCoro::Task<bool> ScriptedQuestions::confirmBinaryOverwrite(QPointer<TabbedWindow>, QString)
{
    ++binaryOverwriteQuestions;
    co_return binaryOverwriteAnswer;
}

QCoro::Task<bool> ScriptedQuestions::confirmDiscardingDraft(QPointer<TabbedWindow>)
{
    ++discardQuestions;
    co_return discardAnswer;
}

QCoro::Task<std::optional<QString>> ScriptedQuestions::askLineNumber(QPointer<TabbedWindow>, QString, qsizetype)
{
    co_return lineNumber;
}

QCoro::Task<std::optional<NoteQuestions::SaveChoice>> ScriptedQuestions::chooseSaveLocation(QPointer<TabbedWindow>,
                                                                                            SaveRequest request)
{
    saveRequests << request;
    co_return saveChoice;
}

QCoro::Task<bool> ScriptedQuestions::preparePrinter(QPointer<TabbedWindow>, QPrinter* printer)
{
    co_return print&& print(*printer);
}

QCoro::Task<> ScriptedQuestions::alert(QPointer<TabbedWindow>, QString message, QString titleKey)
{
    alerts << titleKey + u':' + message;
    co_return;
}

bool ScriptedQuestions::confirmOpeningLargeFile(qint64 mebibytes)
{
    largeFileQuestions << mebibytes;
    return largeFileAnswer;
}

EditorFixture::EditorFixture(const QString& draftFolder)
{
    storage = std::make_shared<notes::FileDraftStorage>(
        draftFolder.isEmpty() ? folder.filePath(QStringLiteral("drafts")) : draftFolder);
    drafts = std::make_shared<notes::DraftStore>(storage, 30, true);
    TabController::Services services;
    services.questions = questions;
    services.clock = [this] { return now; };
    services.steadyClock = steady.function();
    services.byteSizeOf = [this](const QString& path) {
        return reportedSize ? reportedSize : notes::TextFile::byteSize(path);
    };
    services.readText = [this](const QString& path, const QUuid& draftID) {
        return readText ? readText(path, draftID) : notes::TextFile::read(path, draftID);
    };
    services.autosaveInterval = std::chrono::milliseconds(5);
    tabs = std::make_unique<TabController>(drafts, notes::NotesSettings{}, RerurPreferences{}, notes::FindOptions{},
                                           std::move(services));
}

EditorFixture::~EditorFixture()
{
    tabs.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QString EditorFixture::file(const QString& name, const QByteArray& bytes)
{
    const QString path = folder.filePath(name);
    QFile out(path);
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes);
    return path;
}

QString EditorFixture::sparse(const QString& name, qint64 size)
{
    const QString path = folder.filePath(name);
    QFile out(path);
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    EXPECT_TRUE(out.resize(size));
    return path;
}

QByteArray EditorFixture::contents(const QString& path)
{
    QFile in(path);
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

QList<notes::DraftRecord> EditorFixture::draftRecords()
{
    drafts->drain();
    auto records = storage->all();
    EXPECT_TRUE(records.has_value());
    return records ? *records : QList<notes::DraftRecord>();
}

bool EditorFixture::openAndWait(const QString& path)
{
    bool finished = false;
    auto connection = QObject::connect(tabs.get(), &TabController::openFinished,
                                       [&](const QString& p) { finished = finished || p == path; });
    tabs->open(path, nullptr);
    const bool ok = QTest::qWaitFor([&] { return finished; }, 10000);
    QObject::disconnect(connection);
    return ok;
}

NoteWindowController* EditorFixture::open(const QString& path)
{
    tabs->open(path, nullptr);
    NoteWindowController* found = nullptr;
    (void)QTest::qWaitFor(
        [&] {
            for (NoteWindowController* tab : tabs->controllers()) {
                if (tab->document().fileURL == path)
                    found = tab;
            }
            return found != nullptr;
        },
        10000);
    return found;
}

qsizetype EditorFixture::tabsShowing(const QString& path) const
{
    return std::count_if(tabs->controllers().begin(), tabs->controllers().end(),
                         [&](NoteWindowController* tab) { return tab->document().fileURL == path; });
}

bool EditorFixture::type(NoteWindowController* tab, const QString& text)
{
    NotesTextView* view = tab->editor()->textView();
    view->replaceCharacters({0, view->utf16Length()}, text);
    return QTest::qWaitFor([&] { return tab->document().isDirty && tab->note().text == text; }, 5000);
}

}  // namespace qv::notesapp
