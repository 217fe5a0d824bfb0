#pragma once

#include <optional>

#include <QDialog>

#include "PaintCore/PixelSize.h"

class QCheckBox;
class QLineEdit;

namespace qv::paintapp {

/// The size dialog of Resize and Resize Canvas: width and height fields holding the current size and, for
/// resizing, the smooth option. It only collects text; `readSize` decides what it means.
class SizeDialog final : public QDialog {
    Q_OBJECT
public:
    SizeDialog(const QString& title, paint::PixelSize current, bool showsSmooth, QWidget* parent = nullptr);

    QString widthText() const;
    QString heightText() const;
    bool isSmooth() const;

    /// A decimal integer: an optional leading sign and digits only; empty text, anything else (blanks
    /// included) and overflow do not read.
    static std::optional<qint64> readInteger(const QString& text);
    /// Both fields read and the size is within the image limits (`Transforms::isAcceptableSize`).
    static std::optional<paint::PixelSize> readSize(const QString& width, const QString& height);

private:
    QLineEdit* m_width = nullptr;
    QLineEdit* m_height = nullptr;
    QCheckBox* m_smooth = nullptr;
};

}  // namespace qv::paintapp
