#pragma once

#include <QObject>

namespace qv::agent {

/// The process-wide notice that the preferences window is closing; shortcut recorders stop recording on it.
/// One object per process, main thread only.
class PreferencesWindowEvents final : public QObject {
    Q_OBJECT

public:
    static PreferencesWindowEvents& instance();

Q_SIGNALS:
    /// Emitted synchronously, once per close.
    void willClose();

private:
    using QObject::QObject;
};

}  // namespace qv::agent
