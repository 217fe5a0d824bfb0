#include "Platform/LazyLibrary.h"

#include <dlfcn.h>
#include <unistd.h>

#include <QByteArray>
#include <QLoggingCategory>

namespace qv {

namespace {

QString lastLoaderError()
{
    const char* text = dlerror();
    return text ? QString::fromLocal8Bit(text) : QStringLiteral("unknown reason");
}

// The running program's folder as bytes, from the kernel's link rather than argv[0], which a caller may set to
// anything.
QByteArray programFolder()
{
    QByteArray path(4096, '\0');
    const ssize_t n = readlink("/proc/self/exe", path.data(), path.size());
    if (n <= 0 || n >= path.size())
        return {};
    path.truncate(n);
    const qsizetype slash = path.lastIndexOf('/');
    return slash > 0 ? path.left(slash) : QByteArray();
}

}  // namespace

Expected<LazyLibrary, QString> LazyLibrary::system(const char* soname)
{
    void* handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return Unexpected<QString>(lastLoaderError());
    return LazyLibrary(handle);
}

Expected<LazyLibrary, QString> LazyLibrary::plugin(const char* fileName)
{
    const QByteArray folder = programFolder();
    if (!folder.isEmpty()) {
        const QByteArray beside = folder + "/../lib/quorvelle/" + fileName;
        if (access(beside.constData(), F_OK) == 0) {
            void* handle = dlopen(beside.constData(), RTLD_NOW | RTLD_LOCAL);
            if (!handle)
                return Unexpected<QString>(lastLoaderError());
            return LazyLibrary(handle);
        }
    }
    // A bare name: the loader searches the calling object's run path, which the build tree's programs carry.
    void* handle = dlopen(fileName, RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return Unexpected<QString>(lastLoaderError());
    return LazyLibrary(handle);
}

Expected<void*, QString> LazyLibrary::symbol(const char* name) const
{
    dlerror();
    void* address = dlsym(m_handle, name);
    if (!address)
        return Unexpected<QString>(lastLoaderError());
    return address;
}

void LazyLibrary::warn(const QLoggingCategory& category, const char* unusable, const QString& reason)
{
    qCWarning(category).noquote() << unusable << reason;
}

}  // namespace qv
