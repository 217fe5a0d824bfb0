#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QWidget>

#include "Agent/PreferencesSection.h"

class QLabel;
class QToolButton;
class QVBoxLayout;

namespace qv::agent {

class AppDelegate;

/// The title of a group of module rows, under a separator line 70 % as wide as the sidebar and centred on
/// it, whatever the header's own indentation.
class PreferencesGroupHeader final : public QWidget {
    Q_OBJECT

public:
    PreferencesGroupHeader(QString titleKey, QWidget* sidebar, QWidget* parent = nullptr);
    /// The separator line in this header's coordinates.
    QRect separatorRect() const;
    void retitle();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_titleKey;
    QWidget* m_sidebar;
    QLabel* m_title;
};

/// The preferences window's sidebar: the application header, the suite's four rows, then one group per
/// module kind with the modules that have a pane. A switched-off module's row is shown dimmed and cannot
/// be chosen. Rows carry their localization key (module rows "prefs.sidebar." + id) as object name and
/// their text as accessible name.
class PreferencesSidebar final : public QWidget {
    Q_OBJECT

public:
    static constexpr int minimumWidth = 180;
    static constexpr int idealWidth = 200;
    static constexpr int maximumWidth = 260;

    PreferencesSidebar(AppDelegate& app, PreferencesSelection& selection, QWidget* parent = nullptr);

    /// As wide as its widest row's text, within the sidebar's range, so that no title is cut short in either
    /// language.
    QSize sizeHint() const override;
    /// The row's button of a section; null when the sidebar has no row for it.
    QToolButton* row(const PreferencesSection& section) const;

Q_SIGNALS:
    /// The rows' texts changed and the sidebar's fitting width with them.
    void fittingWidthChanged(int width);

private:
    struct Row {
        PreferencesSection section;
        QString titleKey;  ///< empty for a module row, whose title is the module's name
        QToolButton* button = nullptr;
    };

    void build();
    void addRow(const PreferencesSection& section, const QString& titleKey, const QString& symbol);
    void retitle();
    void refreshRows();

    AppDelegate& m_app;
    PreferencesSelection& m_selection;
    QVBoxLayout* m_layout = nullptr;
    QList<Row> m_rows;
    QList<PreferencesGroupHeader*> m_groups;
    QWidget* m_header = nullptr;
    QLabel* m_icon = nullptr;
    QLabel* m_name = nullptr;
    QLabel* m_version = nullptr;
    QLabel* m_build = nullptr;
};

}  // namespace qv::agent
