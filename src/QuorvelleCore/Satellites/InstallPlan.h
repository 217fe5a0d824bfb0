#pragma once

#include <QString>

namespace qv {

/// What installing a document application has to do, with the folder it concerns.
struct InstallPlan {
    enum class Kind {
        install,         ///< nothing installed: copy the embedded bundle to `location`
        update,          ///< the copy at `location` differs from the embedded one or is damaged: replace it
        alreadyCurrent,  ///< the copy at `location` is the embedded version and intact: copy nothing
    };

    Kind kind = Kind::install;
    QString location;

    bool operator==(const InstallPlan&) const = default;

    static InstallPlan install(QString to) { return {Kind::install, std::move(to)}; }
    static InstallPlan update(QString at) { return {Kind::update, std::move(at)}; }
    static InstallPlan alreadyCurrent(QString at) { return {Kind::alreadyCurrent, std::move(at)}; }

    const QString& destination() const { return location; }
    bool needsCopy() const { return kind != Kind::alreadyCurrent; }
};

}  // namespace qv
