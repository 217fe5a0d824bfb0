#pragma once

#include <optional>
#include <tuple>
#include <utility>

#include <QString>

#include "Platform/Expected.h"

class QLoggingCategory;

namespace qv {

/// A shared library opened at its first use instead of at every start. Each library a program links is mapped,
/// relocated and faulted in by every process that runs the program, used or not: the PDF reader, the HEIF codecs and
/// the archive writer cost a start of a program that may never read such a file more than Qt itself. A handle is
/// never closed, so the functions taken from it stay valid for the life of the process; opening again is cheap (the
/// dynamic loader counts it), but callers keep what they resolved in a function-local static.
class LazyLibrary final {
public:
    /// A system library by its versioned soname ("libarchive.so.13"), through the dynamic loader's usual search.
    [[nodiscard]] static Expected<LazyLibrary, QString> system(const char* soname);
    /// One of the suite's own plugins by file name: first from "../lib/quorvelle" beside the running program's folder
    /// (installed programs and bundles carry it there), then through the program's run path (the build tree).
    [[nodiscard]] static Expected<LazyLibrary, QString> plugin(const char* fileName);

    /// The address of `name` in this library; the loader's reason when it is missing.
    [[nodiscard]] Expected<void*, QString> symbol(const char* name) const;

    /// The function `name`, typed as `fn`'s pointer; false when it is missing, with its name added to `missing`.
    template <class Fn>
    bool resolve(const char* name, Fn*& fn, QString& missing) const
    {
        const auto found = symbol(name);
        if (!found) {
            missing += (missing.isEmpty() ? QString() : QStringLiteral(", ")) + QString::fromLatin1(name);
            fn = nullptr;
            return false;
        }
        fn = reinterpret_cast<Fn*>(*found);
        return true;
    }

    /// Every one of `members` ({name, where the table keeps it}) from the system library `soname`, or nothing: a
    /// table with a function missing is never handed out. Then one warning in `category`: `unusable`, and the loader's
    /// reason or "<soname> lacks <each missing name>".
    template <class Table, class... Fns>
    [[nodiscard]] static std::optional<Table>
    functions(const char* soname, const QLoggingCategory& category, const char* unusable,
              const std::tuple<std::pair<const char*, Fns Table::*>...>& members)
    {
        const auto library = system(soname);
        Table table{};
        QString missing;
        if (library)
            std::apply([&](const auto&... m) { (library->resolve(m.first, table.*m.second, missing), ...); }, members);
        if (library && missing.isEmpty())
            return table;
        warn(category, unusable,
             library ? QStringLiteral("%1 lacks %2").arg(QString::fromLatin1(soname), missing) : library.error());
        return std::nullopt;
    }

    /// The table the suite's plugin `fileName` answers from its one exported function `entryPoint`, when its
    /// `version` member is `version` and it is `complete` (a table of another version is not looked into). Otherwise
    /// null, with one warning in `category`: `unusable`, the file name, "-" and the reason.
    template <class Table>
    [[nodiscard]] static const Table* pluginFunctions(const char* fileName, const char* entryPoint, int version,
                                                      bool (*complete)(const Table&), const QLoggingCategory& category,
                                                      const char* unusable)
    {
        const auto library = plugin(fileName);
        const auto entry = library ? library->symbol(entryPoint) : Unexpected<QString>(library.error());
        const Table* table = entry ? reinterpret_cast<const Table* (*)()>(*entry)() : nullptr;
        QString reason;
        if (!entry)
            reason = library ? QStringLiteral("no function ") + QString::fromLatin1(entryPoint) : entry.error();
        else if (!table || table->version != version)
            reason = QStringLiteral("version %1, %2 expected").arg(table ? table->version : 0).arg(version);
        else if (!complete(*table))
            reason = QStringLiteral("an incomplete function table");
        else
            return table;
        warn(category, unusable, QString::fromLatin1(fileName) + QStringLiteral(" - ") + reason);
        return nullptr;
    }

private:
    explicit LazyLibrary(void* handle) : m_handle(handle) {}

    static void warn(const QLoggingCategory& category, const char* unusable, const QString& reason);

    void* m_handle;
};

}  // namespace qv
