#pragma once

// The agent's journeys: the built agent started as a returning user starts it, with the modules a test chooses on,
// and its preferences window brought forward as a user brings it, by starting the agent again.

#include <algorithm>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include <QProcess>
#include <QString>
#include <gtest/gtest.h>

#include "Common/Journey.h"
#include "QuorvelleCore/Bus/SessionKeychain.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCore/Settings/RerurPreferences.h"
#include "QuorvelleCore/Settings/RerurSettings.h"
#include "QuorvelleCore/Settings/SettingsStore.h"

namespace qv::test {

/// Windows of another program (`testwin`, the tests' window program) for the agent to work on, ended with it.
class OtherProgramWindows {
public:
    explicit OtherProgramWindows(QString testwin) : m_testwin(std::move(testwin)) {}
    OtherProgramWindows(const OtherProgramWindows&) = delete;
    OtherProgramWindows& operator=(const OtherProgramWindows&) = delete;
    ~OtherProgramWindows()
    {
        for (const auto& window : m_windows) {
            window->kill();
            window->waitForFinished();
        }
    }

    /// Opens one beside the last, and returns once the window manager lists it.
    void open(Journey& journey, const QString& title)
    {
        auto window = std::make_unique<QProcess>();
        window->setProcessEnvironment(journey.environment());
        window->start(m_testwin, {QStringLiteral("--title"), title, QStringLiteral("--geometry"),
                                  QStringLiteral("320x240+%1+120").arg(120 + 360 * m_windows.size())});
        ASSERT_TRUE(window->waitForStarted());
        const qint64 pid = window->processId();
        m_windows.push_back(std::move(window));
        ASSERT_TRUE(journey.waitFor([&] { return !journey.display().managedWindows(pid).isEmpty(); }))
            << "the window manager never listed \"" << title.toStdString() << '"';
    }

    /// The process of the window opened last; 0 before any.
    qint64 lastPid() const { return m_windows.empty() ? 0 : m_windows.back()->processId(); }

private:
    QString m_testwin;
    std::vector<std::unique_ptr<QProcess>> m_windows;
};

class AgentJourney : public ::testing::Test {
protected:
    static inline const QString kCheckBox = QStringLiteral("check box");

    /// The journey, the session's keys made anew and the agent's preferences stored as a returning user's (no
    /// onboarding) with `modules` on, in `language` when one is given. A test's SetUp calls it after what the journey
    /// must inherit (a mount namespace, a device testbed), and stops at a fatal failure.
    void prepareJourney(const std::set<QString>& modules, const std::optional<QString>& language = std::nullopt)
    {
        journey = std::make_unique<Journey>();
        ASSERT_TRUE(journey->problem().isEmpty()) << journey->problem().toStdString();
        ASSERT_TRUE(SessionKeychain::rotate());
        settings = RerurSettings::settingsStore();
        ASSERT_TRUE(settings);
        RerurPreferences preferences;
        preferences.enabledModuleIDs = modules;
        preferences.language = language;
        ASSERT_TRUE(settings->save(preferences, RerurPreferences::key));
    }

    /// Starts the agent at `agent`, then `showPreferences`; null, with the failure added, when either fails.
    Accessible startAgent(const QString& agent)
    {
        if (!journey->start(agent)) {
            ADD_FAILURE() << journey->problem().toStdString();
            return {};
        }
        m_agent = agent;
        return showPreferences();
    }

    /// Starts the agent again, which brings its preferences window forward (over any application's window that opened
    /// on top) and ends: the window, once the window manager has given it the focus, so that a click lands on it.
    Accessible showPreferences()
    {
        QProcess again;
        again.setProcessEnvironment(journey->environment());
        again.start(m_agent, {});
        if (!again.waitForFinished(int(Journey::kBound.count()))) {
            ADD_FAILURE() << "the second start of the agent did not end";
            return {};
        }
        const Accessible window = journey->waitForWindow(L::text("prefs.title"));
        // The window can still read active while another program's window takes the focus over it: the window
        // manager's word is the one that says where a click goes.
        if (window.isNull() || !journey->waitFor([&] {
                return journey->display().managedWindows(journey->pid()).contains(journey->display().activeWindow());
            })) {
            ADD_FAILURE() << journey->describe();
            return {};
        }
        return window;
    }

    /// The preferences window's sidebar and its detail pane (which shows the general page at first), found by their
    /// names in whichever of the suite's languages the window speaks: a journey may have changed it.
    Accessible sidebar(const Accessible& window) { return region(window, QStringLiteral("filler"), "prefs.sidebar"); }
    Accessible detail(const Accessible& window)
    {
        return region(window, QStringLiteral("layered pane"), "prefs.detail");
    }
    Accessible region(const Accessible& window, const QString& role, const char* key)
    {
        QStringList names;
        for (const char* language : {"en", "pt-BR"})
            names.append(L::string(QString::fromLatin1(key), QString::fromLatin1(language)));
        return journey->waitFor(
            window, [&](const Accessible& object) { return object.role() == role && names.contains(object.name()); });
    }

    /// Scrolls the detail pane with the wheel over its margin, which no control takes, until the control of that role
    /// and name lies above the window's bottom edge, and returns it; null, with the failure added, when it never does.
    /// The control is read again at each notch, never the one first found: a page built again meanwhile (a stored
    /// record read back, a language change) holds a new one, and the old one never moves.
    Accessible scrollIntoView(const Accessible& window, const QString& role, const QString& name)
    {
        const auto target = [&] { return window.find(role, name); };
        const QRect shown = window.extents();
        const QRect page = detail(window).extents();
        // A point of the margin that no other window of the program covers: a panel open over the window (the
        // clipboard history's, placed anew at each opening) took the wheel wherever it lay.
        QList<QRect> others;
        for (const Accessible& other : journey->application().children()) {
            if (other.extents() != shown && other.has(AccessibleState::showing))
                others.append(other.extents());
        }
        QPoint margin(page.left() + 6, page.top() + 40);
        for (int y = page.top() + 20; y < page.bottom() - 20; y += 20) {
            const QPoint candidate(page.left() + 6, y);
            if (std::none_of(others.begin(), others.end(), [&](const QRect& r) { return r.contains(candidate); })) {
                margin = candidate;
                break;
            }
        }
        journey->display().moveTo(margin);
        Accessible found = journey->waitFor(window, role, name);
        for (int notch = 0; notch < 40 && !found.isNull() && found.extents().bottom() >= shown.bottom(); ++notch) {
            const int before = found.extents().top();
            journey->display().click(margin, 5);
            if (!journey->waitFor([&] {
                    found = target();
                    return !found.isNull() && found.extents().top() != before;
                })) {
                ADD_FAILURE() << "the wheel moved nothing\n" << journey->describe();
                return {};
            }
        }
        if (!found.isNull() && found.extents().bottom() < shown.bottom())
            return found;
        ADD_FAILURE() << "still below the window's edge\n" << journey->describe();
        return {};
    }

    /// Clicks the check box of that name under `within` and waits until the page shows it in the other state. The
    /// box is read again each time, never the one clicked: switching a module builds the page again, and a box gone
    /// with the old page never reads checked, so a wait on it missed the switch whenever the rebuild came first.
    void toggle(const Accessible& within, const QString& name)
    {
        const Accessible box = journey->waitFor(within, kCheckBox, name);
        ASSERT_FALSE(box.isNull()) << journey->describe();
        const bool was = box.has(AccessibleState::checked);
        journey->display().click(box.center());
        ASSERT_TRUE(journey->waitFor([&] {
            const Accessible shown = within.find(kCheckBox, name);
            return !shown.isNull() && shown.has(AccessibleState::checked) != was;
        })) << journey->describe();
    }

    /// The title of the language box's option for `language`, written in the language `in`.
    static QString languageOption(const QString& language, const QString& in)
    {
        return L::string(QString::fromLatin1(language == QStringLiteral("en") ? "prefs.general.language.en"
                                                                              : "prefs.general.language.ptBR"),
                         in);
    }

    /// Picks `to` in the language box of the settings window's general page, which shows `from`: the box, named by
    /// the option it shows, opened by a click once scrolled into the window; the other language picked in the list it
    /// shows by its first letters, then Return. Keys, not a click on the item: the box may ignore a release that comes
    /// within a double click's time of its list opening, and no event tells when that time is over. The list's items
    /// read as showing even while it is closed: the list itself tells that it opened.
    void chooseLanguage(const Accessible& window, const QString& from, const QString& to)
    {
        const Accessible box = scrollIntoView(window, QStringLiteral("combo box"), languageOption(from, from));
        ASSERT_FALSE(box.isNull()) << journey->describe();
        journey->display().click(box.center());
        const Accessible list = journey->waitFor(box, [](const Accessible& o) {
            return o.role() == QStringLiteral("list") && o.has(AccessibleState::showing) && !o.extents().isEmpty();
        });
        ASSERT_FALSE(list.isNull()) << box.describe().toStdString();
        const QString option = languageOption(to, from);
        const Accessible item = list.find(QStringLiteral("list item"), option);
        ASSERT_FALSE(item.isNull()) << list.describe().toStdString();
        ASSERT_TRUE(journey->display().type(option.left(3)));
        ASSERT_TRUE(journey->waitFor([&] { return item.has(AccessibleState::selected); }))
            << list.describe().toStdString();
        ASSERT_TRUE(journey->display().keys(QStringLiteral("Return")));
    }

    /// Whether the stored preferences have the module on.
    bool moduleEnabled(const QString& moduleID) const
    {
        return settings->load(RerurPreferences::key, RerurPreferences{}).enabledModuleIDs.contains(moduleID);
    }

    std::unique_ptr<Journey> journey;
    std::unique_ptr<SettingsStore> settings;

private:
    QString m_agent;
};

}  // namespace qv::test
