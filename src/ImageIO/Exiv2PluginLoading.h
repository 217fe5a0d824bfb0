#pragma once

#include "ImageIO/Exiv2Plugin.h"

// The metadata classes' side of the exiv2 plugin. Internal to ImageIO and its tests.
namespace qv::image::detail {

/// The functions of the suite's plugin `fileName`; null, with the reason logged, when the plugin is missing, lacks its
/// entry point, is of another version or gives an incomplete table.
const Exiv2PluginFunctions* loadExiv2Plugin(const char* fileName);

/// The plugin's functions, opened at the first metadata call of the process; null when it is unusable, which every
/// caller treats as a file without readable metadata (the reason is logged once).
const Exiv2PluginFunctions* exiv2Plugin();

/// Tests only: `exiv2Plugin` answers `functions` while this lives, so that one process can show the layer both with
/// and without the plugin.
class ScopedExiv2Plugin final {
public:
    explicit ScopedExiv2Plugin(const Exiv2PluginFunctions* functions);
    ~ScopedExiv2Plugin();
    ScopedExiv2Plugin(const ScopedExiv2Plugin&) = delete;
    ScopedExiv2Plugin& operator=(const ScopedExiv2Plugin&) = delete;
};

}  // namespace qv::image::detail
