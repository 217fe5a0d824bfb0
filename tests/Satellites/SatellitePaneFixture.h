#pragma once

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollBar>
#include <QWheelEvent>

#include "QuorvelleCore/Bus/LocalNotificationCenter.h"
#include "QuorvelleCore/Bus/SessionToken.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCore/Settings/PreferencesChanged.h"
#include "SatelliteModuleFixture.h"
#include "Satellites/FolderChooser.h"

namespace qv::satellites::test {

/// Answers every question at once with the folder it was given, recording where each one started.
class ScriptedChooser final : public FolderChooser {
public:
    void chooseFolder(QWidget*, const std::optional<QString>& startFolder, const Words& prompt, const Words&,
                      std::function<void(std::optional<QString>)> chosen) override
    {
        starts.append(startFolder);
        prompts.append(prompt());
        chosen(answer);
    }
    std::optional<QString> answer;
    QList<std::optional<QString>> starts;
    QStringList prompts;
};

/// Every picker, spin box and slider of `pane` turned one wheel notch each in both directions without the focus: the
/// object names of those that took the wheel (or would take the focus from it) rather than leave it to the page.
inline QStringList wheelTakersWithoutFocus(const QWidget& pane)
{
    QList<QPointer<QWidget>> controls;
    for (QWidget* w : pane.findChildren<QWidget*>())
        // A scroll bar is what the wheel is for.
        if (qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractSpinBox*>(w)
            || (qobject_cast<QAbstractSlider*>(w) && !qobject_cast<QScrollBar*>(w)))
            controls.append(w);
    QStringList took;
    for (const QPointer<QWidget>& control : controls) {
        // A control taken out by a rebuild that an earlier turn caused is still turned: it was on the page.
        if (!control || control->hasFocus())
            continue;
        bool taken = (control->focusPolicy() & Qt::WheelFocus) == Qt::WheelFocus;
        for (const int notch : {-120, 120}) {
            const QPointF at = QRectF(control->rect()).center();
            QWheelEvent wheel(at, at, QPoint(), QPoint(0, notch), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                              false);
            wheel.setAccepted(false);
            QCoreApplication::sendEvent(control, &wheel);
            taken = taken || wheel.isAccepted();
        }
        if (taken)
            took << control->objectName();
    }
    return took;
}

/// A document application's pane over its module and the in-memory shared domain, in English, whose signed
/// announcements are counted.
class SatellitePaneFixture : public SatelliteModuleFixture {
protected:
    SatellitePaneFixture()
    {
        store = std::make_unique<SettingsStore>(memory, PreferencesChanged::notificationName,
                                                SignedChannel::fixed(SessionToken::random(), center));
    }
    void SetUp() override
    {
        if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
            GTEST_SKIP() << "needs widgets";
        L::setPreferredLanguage(QStringLiteral("en"));
    }
    void TearDown() override { L::setPreferredLanguage(std::nullopt); }

    static QString en(const char* key) { return L::string(QString::fromLatin1(key), QStringLiteral("en")); }

    QJsonObject stored(const QString& key) const
    {
        return QJsonDocument::fromJson(memory->data(key).value_or(QByteArray())).object();
    }
    void storeFromElsewhere(const QString& key, const QJsonObject& record)
    {
        memory->writeFromElsewhere(QJsonDocument(record).toJson(QJsonDocument::Compact), key);
    }
    /// How many times `key` was announced to the other processes.
    int announcements(const QString& key) const
    {
        int count = 0;
        for (const auto& [name, payload] : center->posted())
            if (name == PreferencesChanged::notificationName && payload.contains(u'"' + key + u'"'))
                ++count;
        return count;
    }

    /// Every control and text of the pane has an object name and an accessible name, and no text is a key the
    /// strings table of the current language lacks (a missing key reads as itself).
    static void expectNamedAndTranslated(const QWidget& pane)
    {
        const auto looksLikeKey = [](const QString& text) {
            return text.contains(QLatin1String(".pane.")) || text.startsWith(QLatin1String("paint."))
                   || text.startsWith(QLatin1String("explorer.")) || text.startsWith(QLatin1String("pane."));
        };
        int controls = 0;
        for (QWidget* w : pane.findChildren<QWidget*>()) {
            const bool isControl = qobject_cast<QAbstractButton*>(w) || qobject_cast<QComboBox*>(w)
                                   || qobject_cast<QLineEdit*>(w) || qobject_cast<QGroupBox*>(w);
            if (isControl) {
                ++controls;
                EXPECT_FALSE(w->objectName().isEmpty()) << w->metaObject()->className();
                EXPECT_FALSE(w->accessibleName().isEmpty()) << w->objectName().toStdString();
                EXPECT_FALSE(looksLikeKey(w->accessibleName())) << w->accessibleName().toStdString();
            }
            if (auto* label = qobject_cast<QLabel*>(w))
                EXPECT_FALSE(looksLikeKey(label->text())) << label->text().toStdString();
            if (auto* button = qobject_cast<QAbstractButton*>(w))
                EXPECT_FALSE(looksLikeKey(button->text())) << button->text().toStdString();
            if (auto* combo = qobject_cast<QComboBox*>(w))
                for (int i = 0; i < combo->count(); ++i)
                    EXPECT_FALSE(looksLikeKey(combo->itemText(i))) << combo->itemText(i).toStdString();
        }
        EXPECT_GT(controls, 20);
    }

    std::shared_ptr<LocalNotificationCenter> center = std::make_shared<LocalNotificationCenter>();
};

}  // namespace qv::satellites::test
