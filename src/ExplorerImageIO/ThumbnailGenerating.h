#pragma once

#include <stop_token>

#include <QImage>
#include <QString>

namespace qv::explorer {

/// Makes content thumbnails for the thumbnail store. Called on I/O pool threads, several at once, so every
/// implementation is safe to call concurrently.
class ThumbnailGenerating {
public:
    ThumbnailGenerating() = default;
    virtual ~ThumbnailGenerating() = default;
    ThumbnailGenerating(const ThumbnailGenerating&) = delete;
    ThumbnailGenerating& operator=(const ThumbnailGenerating&) = delete;

    /// The file's thumbnail fitting a square of `size` points a side; a null image when none can be made.
    /// `stop` is raised once no request waits for the answer; ending early then is the implementation's choice.
    virtual QImage thumbnail(const QString& path, double size, std::stop_token stop) = 0;
};

}  // namespace qv::explorer
