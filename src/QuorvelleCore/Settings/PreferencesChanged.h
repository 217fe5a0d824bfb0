#pragma once

#include <optional>

#include <QJsonObject>
#include <QStringList>

namespace qv {

class SignedChannel;

/// The signed announcement of preference keys just written to the shared suite domain.
class PreferencesChanged final {
public:
    static inline const QString notificationName = QStringLiteral("app.quorvelle.preferencesChanged");
    static inline const QString keysKey = QStringLiteral("keys");

    /// Signs {"keys": keys} and posts it under `name`. False when nothing was posted (logged).
    static bool post(const QStringList& keys, const QString& name, const SignedChannel& signer);
    /// The non-empty strings of the "keys" list, in order; empty when it is missing or not a list of strings.
    static QStringList keys(const std::optional<QJsonObject>& userInfo);
};

}  // namespace qv
