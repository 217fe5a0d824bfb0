#pragma once

#include <optional>

#include <QObject>
#include <QString>
#include <QStringList>

#include "ExplorerCore/OperationProgress.h"

namespace qv::explorerapp {

/// What the progress sheet shows of one running operation. Values reach it with sequence numbers and may come out
/// of order: only a newer one is applied. Every field is written only when it changes, and `changed` is sent only
/// then. Main thread only.
class OperationProgressModel final : public QObject {
    Q_OBJECT

public:
    /// The sheet's second line: a strings-table key with its arguments, or, with no key, the text itself.
    struct Subtitle {
        QString key;
        QStringList arguments;

        QString text() const;
        bool operator==(const Subtitle&) const = default;
    };

    explicit OperationProgressModel(QString title, QObject* parent = nullptr);

    const QString& title() const { return m_title; }
    const QString& currentName() const { return m_currentName; }
    /// None while the completed part cannot be computed (an indeterminate bar); else within 0 ... 1.
    std::optional<double> fraction() const { return m_fraction; }
    qsizetype completedItems() const { return m_completedItems; }
    qsizetype totalItems() const { return m_totalItems; }
    bool isCancelling() const { return m_isCancelling; }
    bool isSendingToDevice() const { return m_isSendingToDevice; }
    Subtitle subtitle() const;

    /// Applies `progress` unless `sequence` is not 0 and not above the last one applied.
    void apply(const explorer::OperationProgress& progress, qint64 sequence);
    void setFraction(std::optional<double> fraction);
    void setCancelling(bool cancelling);

Q_SIGNALS:
    void changed();

private:
    template <class T>
    bool assign(T& field, const T& value);

    QString m_title;
    QString m_currentName;
    std::optional<double> m_fraction;
    qsizetype m_completedItems = 0;
    qsizetype m_totalItems = 0;
    bool m_isCancelling = false;
    bool m_isSendingToDevice = false;
    qint64 m_lastSequence = 0;
};

}  // namespace qv::explorerapp
