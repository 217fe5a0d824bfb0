#pragma once

#include <functional>
#include <memory>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimeZone>

#include "Clipboard/PasteboardReading.h"
#include "ClipboardX11/ClipboardModule.h"
#include "ClipboardX11/ClipboardPanel.h"
#include "Common/WaitUntil.h"
#include "QuorvelleCore/Bus/LocalNotificationCenter.h"
#include "QuorvelleCore/Settings/InMemoryStore.h"
#include "QuorvelleCore/Settings/PreferencesChanged.h"
#include "QuorvelleCore/Settings/SettingsStore.h"
#include "QuorvelleUI/ScreenLockObserver.h"

namespace qv::clipboard::test {

/// An in-memory clipboard: a counter and what a read finds.
class MemoryReader final : public PasteboardReading {
public:
    qint64 changeCount() const override { return count; }
    PasteboardSnapshot snapshot() override
    {
        PasteboardSnapshot s = content;
        s.changeCount = count;
        return s;
    }
    void copyText(const QString& text)
    {
        content = {};
        content.types = {QStringLiteral("UTF8_STRING")};
        content.string = text;
        ++count;
    }

    /// Tells the watcher that a text is on its way in, as the system clipboard's reader does while it reads one.
    void tellIncoming(const IncomingText& text)
    {
        if (incoming)
            incoming(text);
    }

    qint64 count = 1;
    PasteboardSnapshot content;
    std::function<void(const IncomingText&)> incoming;
};

/// Puts what it writes on the memory clipboard, as the system clipboard would show it to the reader.
/// One started reader over the memory clipboard, so that a test can tell when the module let go of it.
class ForwardingReader final : public PasteboardReading {
public:
    explicit ForwardingReader(std::shared_ptr<MemoryReader> target) : m_target(std::move(target)) {}
    qint64 changeCount() const override { return m_target->changeCount(); }
    PasteboardSnapshot snapshot() override { return m_target->snapshot(); }
    void announceIncoming(std::function<void(const IncomingText&)> incoming) override
    {
        m_target->incoming = std::move(incoming);
    }

private:
    std::shared_ptr<MemoryReader> m_target;
};

class MemoryWriter final : public PasteboardWriting {
public:
    qint64 write(const ClipboardItem& item, bool asPlainText) override
    {
        writes.append({item, asPlainText});
        if (const auto reader = clipboard.lock()) {
            reader->copyText(item.searchableText());
            return reader->count;
        }
        return 0;
    }
    QList<std::pair<ClipboardItem, bool>> writes;
    std::weak_ptr<MemoryReader> clipboard;
};

class CountingKeystroke final : public KeystrokeSynthesizing {
public:
    bool sendPasteShortcut() override
    {
        ++sends;
        return accepts;
    }
    void callOffPending() override { ++callOffs; }
    int sends = 0;
    int callOffs = 0;
    bool accepts = true;
};

inline QString textOf(const ClipboardItem& item)
{
    const auto* text = std::get_if<payload::Text>(&item.payload());
    return text ? text->text : QString();
}

inline bool waitFor(qv::FunctionRef<bool()> done)
{
    return qv::test::waitUntil(done, std::chrono::seconds(10));
}

/// A module over memory doubles and the real panel, offscreen; `fresh()` starts over with an empty domain.
struct ModuleFixture {
    ModuleFixture() { fresh(); }
    virtual ~ModuleFixture() { module.reset(); }

    SettingsStore& settings() { return *store; }

    void fresh()
    {
        module.reset();
        memory = std::make_shared<InMemoryStore>();
        store = std::make_unique<SettingsStore>(
            memory, PreferencesChanged::notificationName,
            SignedChannel::fixed(std::nullopt, std::make_shared<LocalNotificationCenter>()));
        saveObserver = store->observe(ClipboardSettings::key(), [this] { ++saves; });
        saves = 0;
        beeps = 0;
        readersStarted = 0;
        failingReaderStarts = 0;
        revealed.clear();
        reader = std::make_shared<MemoryReader>();
        writer = std::make_shared<MemoryWriter>();
        writer->clipboard = reader;
        keystroke = std::make_shared<CountingKeystroke>();
    }

    ClipboardModule::Collaborators collaborators()
    {
        ClipboardModule::Collaborators c{*store};
        c.physicalMemory = 8ull << 30;
        c.reader = [this](qint64 byteCap) -> std::optional<ClipboardModule::Reader> {
            ++readersStarted;
            if (failingReaderStarts > 0) {
                --failingReaderStarts;
                return std::nullopt;
            }
            lastByteCap = byteCap;
            auto started = std::make_shared<ForwardingReader>(reader);
            liveReader = started;
            return ClipboardModule::Reader{started, [this](qint64 bytes) { lastByteCap = bytes; }};
        };
        c.writer = writer;
        c.keystroke = keystroke;
        c.now = [this] { return now; };
        c.panelFactory = [this] { return std::make_unique<ClipboardPanel>(panelEnvironment()); };
        c.frontmostApplicationName = [this] { return frontmost; };
        c.pointer = [this] { return pointer; };
        c.beep = [this] { ++beeps; };
        c.screenLock = [] { return std::make_unique<ui::ScreenLockObserver>(); };
        c.revealFiles = [this](const QList<QUrl>& urls) { revealed = urls; };
        c.pollInterval = std::chrono::milliseconds(1);
        c.readerRetryInterval = std::chrono::milliseconds(1);
        return c;
    }

    ClipboardPanel::Environment panelEnvironment()
    {
        ClipboardPanel::Environment env;
        env.beep = [this] { ++beeps; };
        env.now = [this] { return now; };
        env.moveReportDelay = std::chrono::hours(1);
        env.grabKeyboard = [](QWidget*) { return true; };
        env.releaseKeyboard = [](QWidget*) {};
        env.grabRetryDelay = std::chrono::milliseconds(0);
        env.screens = [] {
            return QList<PanelPlacement::Screen>{{QRectF(0, 0, 1920, 1080), QRectF(0, 0, 1920, 1055)}};
        };
        env.observePresses = [](std::function<void(QPointF, SteadyClock::time_point)>) -> std::optional<Subscription> {
            return std::nullopt;
        };
        return env;
    }

    void build()
    {
        module.reset();
        module = std::make_unique<ClipboardModule>(collaborators());
    }

    void pressHotkey() { module->hotkeyFired(module->hotkeys().value(0)); }

    /// Copies a text and waits until the history holds it.
    void copyText(const QString& text)
    {
        reader->copyText(text);
        (void)waitFor([&] {
            const ClipboardStore* history = module->store();
            return history && !history->items().isEmpty() && textOf(history->items().constFirst()) == text;
        });
    }

    ClipboardItem itemOf(ClipboardPayload payload)
    {
        return ClipboardItem(QUuid::createUuid(), std::move(payload), std::nullopt, std::nullopt, now, false);
    }

    std::shared_ptr<InMemoryStore> memory;
    std::unique_ptr<SettingsStore> store;
    Subscription saveObserver;
    std::unique_ptr<ClipboardModule> module;
    std::shared_ptr<MemoryReader> reader;
    std::weak_ptr<PasteboardReading> liveReader;
    std::shared_ptr<MemoryWriter> writer;
    std::shared_ptr<CountingKeystroke> keystroke;
    QDateTime now{QDate(2026, 12, 16), QTime(15, 0), QTimeZone::utc()};
    QPointF pointer{200, 800};
    std::optional<QString> frontmost = QStringLiteral("Text Editor");
    QList<QUrl> revealed;
    int saves = 0;
    int beeps = 0;
    int readersStarted = 0;
    /// The next this many reader starts fail, as when the X server does not answer in time.
    int failingReaderStarts = 0;
    qint64 lastByteCap = 0;
};

}  // namespace qv::clipboard::test
