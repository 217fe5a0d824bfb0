#pragma once

#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>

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
    void chooseFolder(QWidget*, const std::optional<QString>& startFolder, const QString& prompt, const QString&,
                      std::function<void(std::optional<QString>)> chosen) override
    {
        starts.append(startFolder);
        prompts.append(prompt);
        chosen(answer);
    }
    std::optional<QString> answer;
    QList<std::optional<QString>> starts;
    QStringList prompts;
};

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

    std::shared_ptr<LocalNotificationCenter> center = std::make_shared<LocalNotificationCenter>();
};

}  // namespace qv::satellites::test
