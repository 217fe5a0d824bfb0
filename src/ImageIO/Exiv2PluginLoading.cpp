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
    const auto complete = [](const Exiv2PluginFunctions& f) {
        return f.keptOfFile && f.keptOfBlocks && f.orientationOfFile && f.orientationOfExif && f.isReadablePacket
               && f.embedKept && f.exifBlock && f.uprightOfFile && f.uprightOfBlocks && f.embedUpright && f.describeFile
               && f.describeExif;
    };
    return LazyLibrary::pluginFunctions<Exiv2PluginFunctions>(fileName, exiv2PluginEntryPoint, exiv2PluginVersion,
                                                              complete, lcImageIO(),
                                                              "Image metadata cannot be read or written:");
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
