#pragma once

#include <array>
#include <functional>
#include <optional>

#include <QDialog>
#include <QList>

#include "PaintCore/ColorEditorModel.h"

class QLineEdit;

namespace qv::paintapp {

class ColorGridView;
class ColorPreviewView;
class HueSaturationMatrixView;
class LuminanceBarView;

/// The Edit Colours dialog: basic and custom colours, the hue-saturation matrix with the luminance bar, and six
/// numeric fields over one `ColorEditorModel`. OK accepts with the model's (opaque) colour; adding to the custom
/// colours takes effect at once and survives Cancel.
class ColorEditorWindow final : public QDialog {
    Q_OBJECT
public:
    using AddCustom = std::function<QList<paint::RGBA>(paint::RGBA)>;

    ColorEditorWindow(paint::RGBA initial, const QList<paint::RGBA>& custom, AddCustom onAddCustom,
                      QWidget* parent = nullptr);
    ~ColorEditorWindow() override;

    const paint::ColorEditorModel& model() const { return m_model; }

private:
    void showModel();
    void fieldChanged(QLineEdit* field);
    void pick(paint::RGBA color);
    void addCustomClicked();
    void okClicked();
    std::optional<paint::ColorEditorModel::Field> field(const QLineEdit* field) const;

    paint::ColorEditorModel m_model;
    AddCustom m_onAddCustom;
    ColorGridView* m_basicGrid = nullptr;
    ColorGridView* m_customGrid = nullptr;
    HueSaturationMatrixView* m_matrix = nullptr;
    LuminanceBarView* m_bar = nullptr;
    ColorPreviewView* m_preview = nullptr;
    /// Hue, saturation, luminance, red, green, blue: the model's fields in order.
    std::array<QLineEdit*, 6> m_fields{};
};

}  // namespace qv::paintapp
