#pragma once

#include <optional>

#include <QHash>
#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>

#include "ExplorerCore/QuickAction.h"

namespace qv::explorer {

/// The quick actions of a folder: desktop entries ("*.desktop") with Type=Application, Name, MimeType and an Exec
/// line that splits. Thread-safe; each folder's list is cached and read again when a file name or a file's
/// modification time changes.
class QuickActions final {
public:
    /// One run of an action: a program and its arguments, every file an argument of its own.
    struct Run {
        QString program;
        QStringList arguments;
        bool operator==(const Run&) const = default;
    };

    /// The same with every file an argument of its exact bytes (a URL for %u and %U), whatever its encoding.
    struct ByteRun {
        QByteArray program;
        QList<QByteArray> arguments;
        bool operator==(const ByteRun&) const = default;
    };

    /// `$XDG_DATA_HOME/quorvelle/quick-actions`.
    static QString directory();

    /// The readable actions, by file name.
    QList<QuickAction> list(const QString& folder);
    /// The action a desktop entry describes; none when it is not one or cannot be read.
    static std::optional<QuickAction> read(const QString& path);
    /// The runs that apply the action to the files; none when its Exec line cannot run them.
    static std::optional<QList<Run>> command(const QuickAction& action, const QStringList& inputs);
    /// `command` over the files' bytes (absolute names): what is started.
    static std::optional<QList<ByteRun>> commandBytes(const QuickAction& action, const QList<QByteArray>& inputs);

private:
    struct Cached {
        QHash<QString, QString> stamps;
        QList<QuickAction> actions;
    };

    QMutex m_mutex;
    QHash<QString, Cached> m_cache;
};

}  // namespace qv::explorer
