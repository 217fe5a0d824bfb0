#include "ImageIO/Exiv2PluginLoading.h"

#include <atomic>

#include <QLoggingCategory>

#include "Platform/LazyLibrary.h"

namespace qv::image::detail {

namespace {
Q_LOGGING_CATEGORY(lcImageIO, "app.quorvelle.imageio")

std::atomic<bool> g_replaced{false};
std::atomic<const Exiv2PluginFunctions*> g_replacement{nullptr};
}  // namespace

const Exiv2PluginFunctions* loadExiv2Plugin(const char* fileName)
{
    const auto refuse = [fileName](const QString& reason) -> const Exiv2PluginFunctions* {
        qCWarning(lcImageIO).noquote() << "Image metadata cannot be read or written:" << QString::fromLatin1(fileName)
                                       << "-" << reason;
        return nullptr;
    };
    const auto library = LazyLibrary::plugin(fileName);
    if (!library)
        return refuse(library.error());
    decltype(&qv_exiv2_plugin_functions) entry = nullptr;
    QString missing;
    if (!library->resolve(exiv2PluginEntryPoint, entry, missing))
        return refuse(QStringLiteral("no function %1").arg(missing));
    const Exiv2PluginFunctions* functions = entry();
    if (!functions || functions->version != exiv2PluginVersion)
        return refuse(
            QStringLiteral("version %1, %2 expected").arg(functions ? functions->version : 0).arg(exiv2PluginVersion));
    const bool complete = functions->keptOfFile && functions->keptOfBlocks && functions->orientationOfFile
                          && functions->orientationOfExif && functions->isReadablePacket && functions->embedKept
                          && functions->exifBlock && functions->uprightOfFile && functions->uprightOfBlocks
                          && functions->embedUpright && functions->describeFile && functions->describeExif;
    if (!complete)
        return refuse(QStringLiteral("an incomplete function table"));
    return functions;
}

const Exiv2PluginFunctions* exiv2Plugin()
{
    if (g_replaced.load(std::memory_order_acquire))
        return g_replacement.load(std::memory_order_acquire);
#ifdef QV_EXIV2_BUILT_IN
    // The sanitized tests compile the plugin's source into themselves, to check it with their sanitizers.
    static const Exiv2PluginFunctions* const loaded = qv_exiv2_plugin_functions();
#else
    static const Exiv2PluginFunctions* const loaded = loadExiv2Plugin(exiv2PluginFileName);
#endif
    return loaded;
}

ScopedExiv2Plugin::ScopedExiv2Plugin(const Exiv2PluginFunctions* functions)
{
    g_replacement.store(functions, std::memory_order_release);
    g_replaced.store(true, std::memory_order_release);
}

ScopedExiv2Plugin::~ScopedExiv2Plugin()
{
    g_replaced.store(false, std::memory_order_release);
    g_replacement.store(nullptr, std::memory_order_release);
}

}  // namespace qv::image::detail
