#pragma once

#include <QStringList>

#include "PhonesUI/SettingsPageOpening.h"

namespace qv::phones::test {

/// A settings-page opener that has every page and records what it was asked to open.
class RecordingPages final : public SettingsPageOpening {
public:
    bool canOpen(const QString&) const override { return true; }
    void open(const QString& address) override { opened.append(address); }

    QStringList opened;
};

}  // namespace qv::phones::test
