#pragma once

#include <QString>

namespace qv::agent {

/// What the update controller shows. The four cases with a version compare it as an exact string.
struct UpdateStatus {
    enum class Kind { available, downloading, readyToInstall, installing, unknown, checking, upToDate, failed };

    Kind kind = Kind::unknown;
    /// Empty for the cases without a version.
    QString version;

    static UpdateStatus available(QString v) { return {Kind::available, std::move(v)}; }
    static UpdateStatus downloading(QString v) { return {Kind::downloading, std::move(v)}; }
    static UpdateStatus readyToInstall(QString v) { return {Kind::readyToInstall, std::move(v)}; }
    static UpdateStatus installing(QString v) { return {Kind::installing, std::move(v)}; }
    static UpdateStatus unknown() { return {Kind::unknown, {}}; }
    static UpdateStatus checking() { return {Kind::checking, {}}; }
    static UpdateStatus upToDate() { return {Kind::upToDate, {}}; }
    static UpdateStatus failed() { return {Kind::failed, {}}; }

    bool hasVersion() const
    {
        return kind == Kind::available || kind == Kind::downloading || kind == Kind::readyToInstall
               || kind == Kind::installing;
    }
    /// "available(1.2)", "checking": the form qvctl prints.
    QString description() const;

    bool operator==(const UpdateStatus&) const = default;
};

}  // namespace qv::agent
