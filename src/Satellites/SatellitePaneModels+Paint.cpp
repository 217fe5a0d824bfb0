#include "Satellites/SatellitePaneModels.h"

#include "ImageFormats/ImageFormatSupport.h"
#include "Satellites/PaintModule.h"

namespace qv::satellites {

void PaintPaneModel::update(const std::function<void(paint::PaintSettings&)>& change)
{
    paint::PaintSettings copy = m_settings;
    change(copy);
    if (PaintModule* owner = module())
        // A refused write is logged by the store; the module assigns the validated record back either way.
        (void)owner->persist(copy);
}

const QList<paint::ImageFormat>& PaintPaneModel::writableFormats()
{
    // The probe behind it asks the image library and libheif: once per process, never again per pane.
    static const QList<paint::ImageFormat> formats = writableFormats(&image::ImageFormatSupport::canWrite);
    return formats;
}

QList<paint::ImageFormat> PaintPaneModel::writableFormats(const std::function<bool(paint::ImageFormat)>& canWrite)
{
    QList<paint::ImageFormat> formats;
    for (const paint::ImageFormat format : allCases<paint::ImageFormat>())
        if (canWrite(format))
            formats.append(format);
    return formats;
}

}  // namespace qv::satellites
