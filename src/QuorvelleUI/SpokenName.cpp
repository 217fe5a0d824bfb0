#include "QuorvelleUI/SpokenName.h"

#include <QEvent>
#include <QWidget>

#include "QuorvelleCore/Foundation/L.h"

namespace qv::ui {

namespace {

// The follower's object name, by which naming a widget again finds the one it replaces.
const QString kFollowerName = QStringLiteral("qv.spokenNameFollower");

class SpokenNameFollower final : public QObject {
public:
    SpokenNameFollower(QWidget& widget, std::function<QString()> name)
        : QObject(&widget), m_widget(widget), m_name(std::move(name))
    {
        setObjectName(kFollowerName);
        apply();
        widget.installEventFilter(this);
    }

    /// The name is only replaced while it is the one given last: a subclass or owner that named the widget since
    /// keeps its own.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &m_widget && event->type() == QEvent::LanguageChange && m_widget.accessibleName() == m_given)
            apply();
        return QObject::eventFilter(watched, event);
    }

private:
    void apply()
    {
        m_given = m_name();
        m_widget.setAccessibleName(m_given);
    }

    QWidget& m_widget;
    std::function<QString()> m_name;
    QString m_given;
};

}  // namespace

void nameInSuiteLanguage(QWidget& widget, std::function<QString()> name)
{
    // By name: the follower has no meta-object of its own, so a lookup by type would take every child for one.
    delete widget.findChild<QObject*>(kFollowerName, Qt::FindDirectChildrenOnly);
    new SpokenNameFollower(widget, std::move(name));
}

void nameInSuiteLanguage(QWidget& widget, const QString& key)
{
    nameInSuiteLanguage(widget, [key] { return L::string(key); });
}

}  // namespace qv::ui
