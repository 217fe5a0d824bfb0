#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QList>
#include <QString>
#include <QStringList>

namespace qv {

class UserDefaults;

/// Carries the suite language into the preferred-language list "AppleLanguages" of the three document
/// applications' domains and the agent's, which each program reads when it starts (`stored`, handed to
/// `L::setApplicationLanguages`).
struct SatelliteLanguage {
    struct Write {
        QString domain;
        std::optional<QStringList> languages;  ///< none removes the key

        bool operator==(const Write&) const = default;
    };

    using DefaultsLookup = std::function<std::shared_ptr<UserDefaults>(const QString& domain)>;

    static inline const QString key = QStringLiteral("AppleLanguages");
    static inline const QStringList satelliteBundleIDs{QStringLiteral("app.quorvelle.explorer"),
                                                       QStringLiteral("app.quorvelle.notes"),
                                                       QStringLiteral("app.quorvelle.paint")};
    /// The satellites' domains, then the agent's (which is also the shared suite domain).
    static QStringList domains();

    /// One write per domain, in order: the language as a one-element list, or removal for none or "".
    static QList<Write> writes(const std::optional<QString>& language, const QStringList& domains);
    /// The domain's defaults (each program reads its own domain by its bundle identifier).
    static std::shared_ptr<UserDefaults> defaults(const QString& domain);
    /// Performs the writes; a domain whose lookup gives nothing is skipped, its write still returned.
    static QList<Write> apply(const std::optional<QString>& language, const DefaultsLookup& lookup = defaults);

    /// The domain's preferred languages in their order: the non-empty texts of the list under `key`, other
    /// entries skipped; empty when the key is absent or holds no list.
    static QStringList stored(const UserDefaults& defaults);
};

}  // namespace qv
