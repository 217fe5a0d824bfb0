#include "Satellites/SatellitePaneModels.h"

#include <QCoreApplication>
#include <QFuture>

#include "ImageFormats/ImageFormatSupport.h"
#include "QuorvelleCore/Foundation/IoPool.h"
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

namespace {

/// The pool's answer and those who wait for it; the window's thread only.
struct EncoderAnswer {
    std::optional<paint::ImageEncoders> known;
    bool asked = false;
    QList<std::pair<QPointer<QObject>, std::function<void(paint::ImageEncoders)>>> waiting;
};

EncoderAnswer& encoderAnswer()
{
    static EncoderAnswer answer;
    return answer;
}

}  // namespace

std::optional<paint::ImageEncoders> PaintPaneModel::knownEncoders()
{
    return encoderAnswer().known;
}

void PaintPaneModel::whenEncodersKnown(QObject* context, std::function<void(paint::ImageEncoders)> then)
{
    EncoderAnswer& answer = encoderAnswer();
    if (answer.known) {
        then(*answer.known);
        return;
    }
    answer.waiting.append({QPointer<QObject>(context), std::move(then)});
    if (answer.asked)
        return;
    answer.asked = true;
    // Dropping the job only asks it to stop, which the probe does not look at: it runs to its end.
    QFuture<paint::ImageEncoders> probe =
        runIo([](std::stop_token) { return paint::ImageEncoders::system(); }).future();
    probe.then(QCoreApplication::instance(), [](paint::ImageEncoders encoders) {
        EncoderAnswer& answer = encoderAnswer();
        answer.known = encoders;
        const auto waiting = std::exchange(answer.waiting, {});
        for (const auto& [context, then] : waiting)
            if (context)
                then(encoders);
    });
}

}  // namespace qv::satellites
