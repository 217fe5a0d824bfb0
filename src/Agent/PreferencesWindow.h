#pragma once

#include <memory>

#include <QObject>

#include "Agent/PreferencesSection.h"

class QSplitter;
class QStackedWidget;
class QWidget;

namespace qv::agent {

class AppDelegate;
class PreferencesSidebar;

/// The agent's one preferences window: made at the first `show()` and kept for the life of the process.
/// Closing only hides it and emits `PreferencesWindowEvents::willClose`. Every show retitles it, moves it to
/// the screen under the pointer when it sits on another one, and brings it to the front. Main thread only.
class PreferencesWindow final : public QObject {
    Q_OBJECT

public:
    static constexpr int contentWidth = 760;
    static constexpr int contentHeight = 520;

    explicit PreferencesWindow(AppDelegate& app, QObject* parent = nullptr);
    ~PreferencesWindow() override;

    PreferencesSelection& selection() { return m_selection; }
    /// None before the first show.
    QWidget* window() const;
    void show();

private:
    class Frame;

    void build();
    void showSection();
    void keepSelectionValid();
    void languageChanged();
    /// The sidebar's and detail column's names in the suite's language; the page by its section's title.
    void nameRegions();
    QString sectionTitle(const PreferencesSection& section) const;

    AppDelegate& m_app;
    PreferencesSelection m_selection;
    std::unique_ptr<Frame> m_window;
    QSplitter* m_splitter = nullptr;
    PreferencesSidebar* m_sidebar = nullptr;
    QStackedWidget* m_detail = nullptr;
};

}  // namespace qv::agent
