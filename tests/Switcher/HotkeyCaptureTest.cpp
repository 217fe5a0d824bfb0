#include <gtest/gtest.h>

#include "QuorvelleCore/Foundation/Json.h"
#include "Switcher/FakeHotkeyCapture.h"
#include "Switcher/HotkeyCapture.h"
#include "SwitcherPrinters.h"
#include "SwitcherTestSupport.h"

using namespace qv::switcher;
using qv::KeyCode;
using qv::ModifierCombo;
namespace x11mask = qv::x11mask;

namespace {

using M = ModifierCombo;
using qv::test::binding;
using qv::test::kCommandShift;
const M kOptionShift{M::option, M::shift};

}  // namespace

TEST(HotkeyCaptureTest, DefaultBindingsEncodeToTheStoredObjects)
{
    const QList<SwitcherBinding> defaults = HotkeyCapture::defaultBindings();
    const char* expected[] = {
        R"({"base":{"key":48,"modifiers":8},"reverse":false,"mode":"windows"})",
        R"({"base":{"key":48,"modifiers":12},"reverse":true,"mode":"windows"})",
        R"({"base":{"key":48,"modifiers":2},"reverse":false,"mode":"applications"})",
        R"({"base":{"key":48,"modifiers":6},"reverse":true,"mode":"applications"})",
    };
    ASSERT_EQ(defaults.size(), qsizetype(std::size(expected)));
    for (qsizetype i = 0; i < defaults.size(); ++i) {
        EXPECT_EQ(qv::json::encodeBytes(defaults[i]), QByteArray(expected[i]));
        EXPECT_EQ(qv::json::decodeBytes<SwitcherBinding>(expected[i]).value_or(SwitcherBinding{}), defaults[i]);
    }
    // On X11 command is Super and option is Alt.
    EXPECT_EQ(defaults[0].modifiers().x11Modifiers(), x11mask::mod4);
    EXPECT_EQ(defaults[3].modifiers().x11Modifiers(), x11mask::mod1 | x11mask::shift);
}

TEST(HotkeyCaptureTest, BindingDecoding)
{
    struct Case {
        const char* json;
        std::optional<QString> error;  // absent: decodes
    };
    const Case cases[] = {
        {R"({"mode":"applications","reverse":true,"base":{"modifiers":1,"key":49}})", std::nullopt},
        {R"({"base":{"key":48,"modifiers":8},"reverse":false,"mode":""})", QStringLiteral("modo desconhecido")},
        {R"({"base":{"key":48,"modifiers":8},"reverse":false,"mode":"Windows"})", QStringLiteral("modo desconhecido")},
        {R"({"base":{"key":48,"modifiers":8},"reverse":false,"mode":"apps"})", QStringLiteral("modo desconhecido")},
        {R"({"base":{"key":48,"modifiers":8},"mode":"windows"})", QStringLiteral("chave 'reverse' ausente")},
        {R"({"base":{"key":48,"modifiers":8},"reverse":false})", QStringLiteral("chave 'mode' ausente")},
        {R"({"reverse":false,"mode":"windows"})", QStringLiteral("chave 'base' ausente")},
        {R"({"base":{"key":10,"modifiers":8},"reverse":false,"mode":"windows"})", QString()},
        {R"({"base":{"key":48,"modifiers":8},"reverse":0,"mode":"windows"})", QString()},
        {R"({"base":{"key":48,"modifiers":8},"reverse":false,"mode":1})", QString()},
        {R"("windows")", QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        const auto decoded = qv::json::decodeBytes<SwitcherBinding>(QByteArray(c.json));
        ASSERT_EQ(decoded.has_value(), !c.error.has_value());
        if (!decoded && !c.error->isEmpty()) {
            EXPECT_EQ(decoded.error().description, *c.error);
        }
    }
}

TEST(HotkeyCaptureTest, Decide)
{
    struct Case {
        const char* name;
        KeyCode key;
        ModifierCombo modifiers;
        std::optional<qsizetype> consumed;  // index into the defaults
    };
    const Case cases[] = {
        {"command-tab", KeyCode::tab, M::command, 0},
        {"command-shift-tab", KeyCode::tab, kCommandShift, 1},
        {"option-tab", KeyCode::tab, M::option, 2},
        {"option-shift-tab", KeyCode::tab, kOptionShift, 3},
        {"extra modifier", KeyCode::tab, M{M::command, M::option}, std::nullopt},
        {"bare tab", KeyCode::tab, M(), std::nullopt},
        {"other key", KeyCode::space, M::command, std::nullopt},
    };
    const auto defaults = HotkeyCapture::defaultBindings();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TapDecision expected = c.consumed ? TapDecision(tapdecision::Consume{defaults[*c.consumed]})
                                                : TapDecision(tapdecision::PassThrough{});
        EXPECT_EQ(HotkeyCapture::decide(c.key, c.modifiers, defaults), expected);
    }
    const QList<SwitcherBinding> twins{binding(KeyCode::tab, M::control, false, SwitcherMode::applications),
                                       binding(KeyCode::tab, M::control, true, SwitcherMode::windows)};
    EXPECT_EQ(HotkeyCapture::decide(KeyCode::tab, M::control, twins), TapDecision(tapdecision::Consume{twins[0]}));
    EXPECT_EQ(HotkeyCapture::decide(KeyCode::tab, M::command, {}), TapDecision(tapdecision::PassThrough{}));
}

TEST(HotkeyCaptureTest, WatchedModifiersAndRelease)
{
    EXPECT_EQ(HotkeyCapture::watchedModifiers(binding(KeyCode::tab, kCommandShift)), M::command);
    EXPECT_EQ(HotkeyCapture::watchedModifiers(binding(KeyCode::tab, M::option)), M::option);
    EXPECT_EQ(HotkeyCapture::watchedModifiers(binding(KeyCode::tab, M::shift)), M::shift);
    EXPECT_EQ(HotkeyCapture::watchedModifiers(binding(KeyCode::tab, M{M::control, M::option, M::shift})),
              (M{M::control, M::option}));

    struct Case {
        const char* name;
        ModifierCombo previous, current, watching;
        bool released;
    };
    const Case cases[] = {
        {"watched one let go, shift still held", kCommandShift, M::shift, M::command, true},
        {"watched one was not held before", M::shift, M(), M::command, false},
        {"another modifier added", M::command, M{M::command, M::option}, M::command, false},
        {"shift let go while stepping backwards", kCommandShift, M::command, M::command, false},
        {"one of two watched let go", M{M::control, M::option}, M::control, M{M::control, M::option}, true},
        {"one of two watched was missing before", M::control, M(), M{M::control, M::option}, false},
        {"all let go", kCommandShift, M(), M::command, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(HotkeyCapture::releaseDetected(c.previous, c.current, c.watching), c.released);
    }
}

TEST(HotkeyCaptureTest, EscapeAndEventModifiers)
{
    EXPECT_TRUE(HotkeyCapture::consumesEscape(KeyCode::escape, M::command, true));
    EXPECT_TRUE(HotkeyCapture::consumesEscape(KeyCode::escape, M(), true));
    EXPECT_FALSE(HotkeyCapture::consumesEscape(KeyCode::escape, M(), false));
    EXPECT_FALSE(HotkeyCapture::consumesEscape(KeyCode::tab, M(), true));

    struct Case {
        const char* name;
        quint16 state;
        ModifierCombo modifiers;
    };
    const Case cases[] = {
        {"caps lock and Super", quint16(x11mask::lock | x11mask::mod4), M::command},
        {"NumLock and Alt", quint16(x11mask::mod2 | x11mask::mod1), M::option},
        {"Control and Shift", quint16(x11mask::control | x11mask::shift), M{M::control, M::shift}},
        {"a pointer button alone", quint16(1 << 8), M()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(HotkeyCapture::modifiers(c.state), c.modifiers);
    }
}

TEST(HotkeyCaptureTest, FakeCapture)
{
    FakeHotkeyCapture capture;
    EXPECT_FALSE(capture.isRunning());
    EXPECT_FALSE(capture.watching());

    QStringList calls;
    const auto connectAll = [&] {
        QObject::connect(&capture, &HotkeyCapturing::hotkeyPressed, &capture, [&](const SwitcherBinding& b) {
            calls.append(QStringLiteral("hotkey ") + QString::fromUtf8(qv::json::encodeBytes(b)));
        });
        QObject::connect(&capture, &HotkeyCapturing::modifierReleased, &capture,
                         [&] { calls.append(QStringLiteral("release")); });
        QObject::connect(&capture, &HotkeyCapturing::escapePressed, &capture,
                         [&] { calls.append(QStringLiteral("escape")); });
        QObject::connect(&capture, &HotkeyCapturing::excessiveTimeouts, &capture,
                         [&](qint64 n) { calls.append(QStringLiteral("timeouts %1").arg(n)); });
    };
    connectAll();
    ASSERT_TRUE(capture.start(HotkeyCapture::defaultBindings()));
    EXPECT_TRUE(capture.isRunning());
    EXPECT_EQ(capture.bindings(), HotkeyCapture::defaultBindings());

    const SwitcherBinding backwards = HotkeyCapture::defaultBindings()[1];
    capture.simulateHotkey(backwards);
    EXPECT_EQ(capture.watching(), M::command);
    capture.simulateRelease();
    EXPECT_FALSE(capture.watching());
    capture.simulateHotkey(backwards);
    capture.simulateEscape();
    EXPECT_FALSE(capture.watching());
    capture.simulateExcessiveTimeouts(3);
    EXPECT_EQ(calls, (QStringList{QStringLiteral("hotkey ") + QString::fromUtf8(qv::json::encodeBytes(backwards)),
                                  QStringLiteral("release"),
                                  QStringLiteral("hotkey ") + QString::fromUtf8(qv::json::encodeBytes(backwards)),
                                  QStringLiteral("escape"), QStringLiteral("timeouts 3")}));

    capture.simulateHotkey(backwards);
    capture.endSession();
    EXPECT_FALSE(capture.watching());
    capture.endSession();
    EXPECT_EQ(capture.endSessionCount(), 2);

    // A new set of bindings replaces the old one while running.
    ASSERT_TRUE(capture.start({backwards}));
    EXPECT_EQ(capture.bindings(), QList<SwitcherBinding>{backwards});

    capture.simulateHotkey(backwards);
    calls.clear();
    capture.stop();
    EXPECT_FALSE(capture.isRunning());
    EXPECT_FALSE(capture.watching());
    capture.simulateEscape();
    capture.simulateHotkey(backwards);
    capture.simulateRelease();
    capture.simulateExcessiveTimeouts(1);
    EXPECT_TRUE(calls.isEmpty()) << qPrintable(calls.join(u'|'));
    EXPECT_EQ(capture.watching(), std::nullopt);

    // Started again from stopped, the owner connects again.
    connectAll();
    ASSERT_TRUE(capture.start({backwards}));
    capture.simulateEscape();
    EXPECT_EQ(calls, QStringList{QStringLiteral("escape")});
}
