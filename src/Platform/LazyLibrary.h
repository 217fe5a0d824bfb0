#pragma once

#include <QString>

#include "Platform/Expected.h"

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

private:
    explicit LazyLibrary(void* handle) : m_handle(handle) {}

    void* m_handle;
};

}  // namespace qv
