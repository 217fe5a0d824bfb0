#include "ExplorerApp/OperationProgressModel.h"

#include <cmath>

#include "QuorvelleCore/Foundation/L.h"

namespace qv::explorerapp {

QString OperationProgressModel::Subtitle::text() const
{
    if (key.isEmpty())
        return arguments.value(0);
    QString result = L::string(key);
    for (const QString& argument : arguments)
        result = result.arg(argument);
    return result;
}

OperationProgressModel::OperationProgressModel(QString title, QObject* parent)
    : QObject(parent), m_title(std::move(title))
{
}

template <class T>
bool OperationProgressModel::assign(T& field, const T& value)
{
    if (field == value)
        return false;
    field = value;
    return true;
}

OperationProgressModel::Subtitle OperationProgressModel::subtitle() const
{
    if (m_isCancelling)
        return {QStringLiteral("explorer.progress.cancelling"), {}};
    if (m_currentName.isEmpty())
        return {QString(), {QStringLiteral(" ")}};
    // The counter is shown as it comes: completed + 1 is not clamped to the total.
    const QString next = QString::number(qint64(m_completedItems) + 1);
    const QString total = QString::number(m_totalItems);
    if (m_isSendingToDevice) {
        if (m_totalItems < 2)
            return {QStringLiteral("explorer.progress.sendingToDevice"), {m_currentName}};
        return {QStringLiteral("explorer.progress.sendingToDevice.item"), {next, total, m_currentName}};
    }
    if (m_totalItems < 2)
        return {QString(), {m_currentName}};
    return {QStringLiteral("explorer.progress.item"), {next, total, m_currentName}};
}

void OperationProgressModel::apply(const explorer::OperationProgress& progress, qint64 sequence)
{
    if (sequence != 0 && m_lastSequence >= sequence)
        return;
    m_lastSequence = std::max(m_lastSequence, sequence);
    bool any = assign(m_currentName, progress.currentName);
    any |= assign(m_completedItems, progress.completedItems);
    any |= assign(m_totalItems, progress.totalItems);
    any |= assign(m_isSendingToDevice, progress.isSendingToDevice);
    std::optional<double> fraction;
    if (!progress.isSendingToDevice) {
        if (progress.totalBytes > 0)
            fraction = double(progress.completedBytes) / double(progress.totalBytes);
        else if (progress.totalItems > 0)
            fraction = double(progress.completedItems) / double(progress.totalItems);
    }
    if (fraction) {
        if (!(*fraction > 0))  // NaN included
            fraction = 0.0;
        else if (*fraction > 1)
            fraction = 1.0;
    }
    any |= assign(m_fraction, fraction);
    if (any)
        Q_EMIT changed();
}

void OperationProgressModel::setFraction(std::optional<double> fraction)
{
    if (assign(m_fraction, fraction))
        Q_EMIT changed();
}

void OperationProgressModel::setCancelling(bool cancelling)
{
    if (assign(m_isCancelling, cancelling))
        Q_EMIT changed();
}

}  // namespace qv::explorerapp

#include "moc_OperationProgressModel.cpp"
