#include "RecordingDoubles.h"

#include <QFuture>

namespace qv::windowkit::test {

void RecordingObserver::start(Handler onEvent)
{
    ++starts;
    handler = std::move(onEvent);
}

void RecordingObserver::stop()
{
    ++stops;
    handler = nullptr;
}

void RecordingObserver::send(const WindowEvent& event)
{
    if (const Handler h = handler)
        h(event);
}

QFuture<void> RecordingThumbnails::refreshShareableWindows()
{
    ++refreshCount;
    return QtFuture::makeReadyFuture();
}

}  // namespace qv::windowkit::test
