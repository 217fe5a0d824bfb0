#include "Agent/AboutPane.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "Agent/AppDelegate.h"
#include "Agent/AppModel.h"
#include "Platform/DesktopOpener.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCore/Satellites/BundleVersion.h"

namespace qv::agent {

namespace {

QLabel* namedLabel(const QString& identifier, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(identifier);
    return label;
}

}  // namespace

QUrl AboutPane::website()
{
    return QUrl(QStringLiteral("https://quorvelle.app/"));
}

AboutPane::AboutPane(AppDelegate& app, QWidget* parent) : QWidget(parent), m_app(app)
{
    setObjectName(QStringLiteral("prefs.about"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(12);

    m_name = namedLabel(QStringLiteral("prefs.about.name"), this);
    QFont title = m_name->font();
    title.setPointSizeF(title.pointSizeF() * 1.5);
    title.setBold(true);
    m_name->setFont(title);
    layout->addWidget(m_name);

    m_version = namedLabel(QStringLiteral("prefs.about.version"), this);
    m_version->setForegroundRole(QPalette::PlaceholderText);
    m_version->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_version);

    m_tagline = namedLabel(QStringLiteral("prefs.about.tagline"), this);
    m_tagline->setWordWrap(true);
    layout->addWidget(m_tagline);

    auto* site = new QHBoxLayout;
    site->setSpacing(4);
    m_websiteTitle = namedLabel(QStringLiteral("prefs.about.website"), this);
    site->addWidget(m_websiteTitle);
    m_link = namedLabel(QStringLiteral("prefs.about.link"), this);
    m_link->setTextFormat(Qt::RichText);
    m_link->setTextInteractionFlags(Qt::TextBrowserInteraction);
    // Opened through the desktop opener, never QDesktopServices: the browser must not inherit the agent's
    // blocked termination signals. A failure is logged there.
    m_link->setOpenExternalLinks(false);
    connect(m_link, &QLabel::linkActivated, this,
            [](const QString& link) { (void)platform::DesktopOpener::open(QUrl(link, QUrl::StrictMode)); });
    m_link->setText(QStringLiteral("<a href=\"%1\">%2</a>")
                        .arg(website().toString(QUrl::FullyEncoded).toHtmlEscaped(), website().host().toHtmlEscaped()));
    m_link->setAccessibleName(website().host());
    site->addWidget(m_link);
    site->addStretch(1);
    layout->addLayout(site);

    auto* divider = new QFrame(this);
    divider->setObjectName(QStringLiteral("prefs.about.divider"));
    divider->setAccessibleName(divider->objectName());
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    layout->addWidget(divider);
    layout->addStretch(1);

    retitle();
    connect(&m_app.model(), &AppModel::languageVersionChanged, this, &AboutPane::retitle);
}

void AboutPane::retitle()
{
    m_name->setText(L::string(QStringLiteral("app.name")));
    m_version->setText(L::string(QStringLiteral("prefs.about.version")).arg(BundleVersion::current().displayString()));
    m_tagline->setText(L::string(QStringLiteral("prefs.about.tagline")));
    m_websiteTitle->setText(L::string(QStringLiteral("prefs.about.website")) + u':');
    for (QLabel* label : {m_name, m_version, m_tagline, m_websiteTitle})
        label->setAccessibleName(label->text());
    setAccessibleName(L::string(QStringLiteral("prefs.about.title")));
}

}  // namespace qv::agent

#include "moc_AboutPane.cpp"
