#pragma once

#include <QUrl>
#include <QWidget>

class QLabel;

namespace qv::agent {

class AppDelegate;

/// The preferences window's About section: the product's name, its version, a tagline and a link that opens
/// the web site in the default browser. Every text is looked up again when the interface language changes.
/// Main thread only.
class AboutPane final : public QWidget {
    Q_OBJECT

public:
    explicit AboutPane(AppDelegate& app, QWidget* parent = nullptr);

    /// The product's web site.
    static QUrl website();

private:
    void retitle();

    AppDelegate& m_app;
    QLabel* m_name = nullptr;
    QLabel* m_version = nullptr;
    QLabel* m_tagline = nullptr;
    QLabel* m_websiteTitle = nullptr;
    QLabel* m_link = nullptr;
};

}  // namespace qv::agent
