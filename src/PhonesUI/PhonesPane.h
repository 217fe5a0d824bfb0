#pragma once

#include <memory>

#include <QPointer>

#include "QuorvelleCoreUI/ModulePaneContext.h"
#include "QuorvelleUI/RebuildingPane.h"

namespace qv::phones {

class PhonesPaneModel;
class SettingsPageOpening;

/// The phones page: the module's switch, what the module does, and the three states it depends on (the phones'
/// folder program, USB device access, notifications), each with its state in its tint and, where its settings page
/// can be opened, a button to it. It keeps nothing: it is built anew at each change of the model, and each showing
/// refreshes the model's module once. Main thread only.
class PhonesPane final : public ui::RebuildingPane {
    Q_OBJECT

public:
    PhonesPane(PhonesPaneModel& model, ModulePaneContext context, std::shared_ptr<SettingsPageOpening> pages,
               QWidget* parent = nullptr);
    ~PhonesPane() override;

protected:
    QWidget* buildContent() override;
    void showEvent(QShowEvent* event) override;

private:
    QPointer<PhonesPaneModel> m_model;
    ModulePaneContext m_context;
    std::shared_ptr<SettingsPageOpening> m_pages;
};

}  // namespace qv::phones
