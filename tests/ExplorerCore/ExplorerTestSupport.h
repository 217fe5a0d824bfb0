#pragma once

// Helpers that several explorer suites write alike.

#include <initializer_list>
#include <optional>

#include <QFuture>
#include <QString>
#include <QStringList>
#include <QTest>

#include "ExplorerCore/CommandContext.h"
#include "ExplorerCore/DriveListing.h"
#include "ExplorerCore/FileEntry.h"
#include "ExplorerCore/PlatformPaths.h"

namespace qv::explorer::test {

/// Names and paths in the tests are written as UTF-8 literals.
inline QString s(const char* text)
{
    return QString::fromUtf8(text);
}

inline QStringList list(std::initializer_list<const char*> items)
{
    QStringList out;
    for (const char* item : items)
        out << s(item);
    return out;
}

/// The names of the entries, in their order.
inline QStringList names(const QList<FileEntry>& entries)
{
    QStringList out;
    for (const FileEntry& e : entries)
        out << e.name;
    return out;
}

/// Whether the future finishes within ten seconds, the event loop turning meanwhile.
template <class T>
bool finishes(const QFuture<T>& future)
{
    return QTest::qWaitFor([&] { return future.isFinished(); }, 10'000);
}

inline const QString kComputer = QString::fromLatin1(ComputerLocation::url);

/// The folders of a user "u" whose home is /home/u.
inline PlatformPaths paths()
{
    return PlatformPaths(PlatformPaths::Folders{s("/home/u"), s("/home/u/.local/share"), std::nullopt, std::nullopt,
                                                s("u"), std::nullopt});
}

inline CommandContext neutral()
{
    return CommandContext::neutral(QStringLiteral("/home/ana"));
}

}  // namespace qv::explorer::test
