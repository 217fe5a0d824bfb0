#pragma once

#include <memory>

#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace qv {
class PreferenceWriter;
class PreferencesProviding;
}  // namespace qv

namespace qv::explorerapp {

/// What a change did to a record's members: those set to a new value, and those it took away.
struct MemberChanges {
    QJsonObject set;
    QStringList removed;
    bool isEmpty() const { return set.isEmpty() && removed.isEmpty(); }
};

/// The members of `after` that differ from `before`, and those of `before` that `after` lacks, by name.
MemberChanges changedMembers(const QJsonObject& before, const QJsonObject& after);

/// Writes the changes into the record stored under `key`, read again inside the same write of `writer`, so that a
/// member another window or program stored since this one read the record survives, and so do members this version
/// does not know. A missing or unreadable record is replaced by `whole`. Nothing when `changed` is empty.
void writeChangedMembers(PreferenceWriter& writer, std::shared_ptr<PreferencesProviding> preferences,
                         const QString& key, const MemberChanges& changed, const QJsonObject& whole);

}  // namespace qv::explorerapp
