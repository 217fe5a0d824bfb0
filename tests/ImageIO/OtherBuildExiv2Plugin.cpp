// An exiv2 plugin of another build: its table is of a later version, whose functions the program must not call.
#include "ImageIO/Exiv2Plugin.h"

namespace {

constexpr qv::image::Exiv2PluginFunctions functions{qv::image::exiv2PluginVersion + 1};

}  // namespace

const qv::image::Exiv2PluginFunctions* qv_exiv2_plugin_functions()
{
    return &functions;
}
