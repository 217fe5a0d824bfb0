#pragma once

#include <QObject>

namespace qv::platform {

/// Whether a compositing manager runs, and when that changes: a translucent window needs one, or its alpha comes out
/// black, so a panel picks its look (translucent, or cut to its shape) from here. Panels take it by reference, so
/// their tests can say either.
class CompositingSensing : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~CompositingSensing() override;

    virtual bool isCompositing() const = 0;

Q_SIGNALS:
    void compositingChanged(bool compositing);
};

}  // namespace qv::platform
