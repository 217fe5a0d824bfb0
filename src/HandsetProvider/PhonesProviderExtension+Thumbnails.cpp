// Thumbnail batches: every item asked of the agent at once, the bookkeeping on the batch's own queue.
#include <cmath>

#include <QUuid>

#include "HandsetProvider/PhonesProviderExtension.h"

namespace qv::handsetprovider {

qint64 PhonesProviderExtension::maxPixelSize(double width, double height)
{
    const double side = width > height ? width : height;
    // 2^63 is the first value past what a signed 64-bit integer holds; NaN fails every comparison.
    constexpr double kPastInt64 = 9223372036854775808.0;
    if (!(side > 0) || !std::isfinite(side))
        return 0;
    const double rounded = std::ceil(side);
    if (rounded >= kPastInt64)
        return 0;
    return static_cast<qint64>(rounded);
}

QString PhonesProviderExtension::newThumbnailRequest()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

std::shared_ptr<ThumbnailProgress> PhonesProviderExtension::fetchThumbnails(const QList<QString>& identifiers,
                                                                            double width, double height,
                                                                            ThumbnailBatch::PerThumbnail perThumbnail,
                                                                            ThumbnailBatch::Completion completion)
{
    return fetchThumbnails(identifiers, maxPixelSize(width, height), std::move(perThumbnail), std::move(completion));
}

std::shared_ptr<ThumbnailProgress> PhonesProviderExtension::fetchThumbnails(const QList<QString>& identifiers,
                                                                            qint64 pixels,
                                                                            ThumbnailBatch::PerThumbnail perThumbnail,
                                                                            ThumbnailBatch::Completion completion,
                                                                            QString request)
{
    QList<QString> distinct;
    QSet<QString> seen;
    for (const QString& identifier : identifiers) {
        if (!seen.contains(identifier)) {
            seen.insert(identifier);
            distinct.push_back(identifier);
        }
    }
    auto progress = std::make_shared<ThumbnailProgress>(distinct.size());
    if (request.isEmpty())
        request = newThumbnailRequest();
    auto batch =
        std::make_shared<ThumbnailBatch>(distinct, pixels, *progress, std::move(perThumbnail), std::move(completion));
    const auto client = m_options.client;
    progress->setCancellationHandler([batch, client, request] {
        batch->cancel([client, request] {
            // A link that is gone has no work of the request left to drop.
            client->withAgent([](const qv::SuiteError&) {},
                              [request](const std::shared_ptr<AgentProxy>& agent) {
                                  (void)agent->calls().cancelThumbnails(request);
                              });
        });
    });
    for (const QString& identifier : distinct) {
        if (identifier == Containers::root() || identifier == Containers::trash()
            || identifier == Containers::workingSet()) {
            batch->deliver(identifier, std::nullopt, std::nullopt);
            continue;
        }
        client->withAgent(
            [batch, identifier](const qv::SuiteError& error) {
                batch->deliver(identifier, std::nullopt, ProviderError{error, std::nullopt});
            },
            [batch, identifier, serial = m_options.serial, pixels, request](const std::shared_ptr<AgentProxy>& agent) {
                agent->calls().thumbnail(
                    serial, identifier, pixels, request,
                    [batch, identifier](phonesxpc::DataAnswer reply) {
                        std::optional<ProviderError> error;
                        if (reply.error)
                            error = FileProviderErrors::translate(*reply.error, identifier);
                        batch->deliver(identifier, std::move(reply.data), std::move(error));
                    },
                    agent->onError());
            });
    }
    if (distinct.isEmpty())
        batch->finishIfEmpty();
    return progress;
}

}  // namespace qv::handsetprovider
