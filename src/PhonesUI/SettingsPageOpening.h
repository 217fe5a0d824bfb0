#pragma once

#include <QString>

namespace qv::phones {

/// Opens a page of the system's settings by its address. The phones pane shows a page's button only when its page
/// can be opened.
class SettingsPageOpening {
public:
    SettingsPageOpening() = default;
    virtual ~SettingsPageOpening();
    SettingsPageOpening(const SettingsPageOpening&) = delete;
    SettingsPageOpening& operator=(const SettingsPageOpening&) = delete;

    virtual bool canOpen(const QString& address) const = 0;
    /// Whether the page opened is not read.
    virtual void open(const QString& address) = 0;
};

/// The production opener: the desktop has no settings page for either of the phones' addresses (file-domain
/// programs and removable-volume access are not switched there), so nothing can be opened.
class NoSettingsPages final : public SettingsPageOpening {
public:
    bool canOpen(const QString&) const override { return false; }
    void open(const QString&) override {}
};

}  // namespace qv::phones
