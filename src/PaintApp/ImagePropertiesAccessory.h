#pragma once

#include <optional>

#include <QWidget>

#include "PaintApp/ImagePropertiesSheet.h"
#include "PaintCore/LengthUnit.h"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace qv::paintapp {

/// The controls of the image properties sheet: the file's facts, the unit, and the size in that unit. Lengths
/// are held in pixels; a field the user did not touch keeps its stored pixel count exactly.
class ImagePropertiesAccessory final : public QWidget {
    Q_OBJECT
public:
    explicit ImagePropertiesAccessory(const ImagePropertiesSheet::Input& input, QWidget* parent = nullptr);

    paint::LengthUnit unit() const { return m_unit; }
    int dpi() const { return m_dpi; }
    qint64 widthPixels() const { return m_widthPixels; }
    qint64 heightPixels() const { return m_heightPixels; }

    /// Reads both fields into the pixel size; false (nothing replaced) when either cannot be read.
    bool readFields();

    /// The horizontal resolution the file declares, read from its header only; none without a file, for an
    /// unreadable one or one stating none.
    static std::optional<qint64> fileDPI(const std::optional<QString>& path);
    struct FileFacts {
        QString size;
        QString date;
    };
    /// The size on disk and the modification date, or "not available" for each that cannot be had.
    static FileFacts fileFacts(const std::optional<QString>& path);
    /// A length in the unit with at most the unit's fraction digits, in the current locale without grouping.
    static QString format(double value, paint::LengthUnit unit);

private:
    void showSize();
    void unitChanged(int index);
    void defaultClicked();

    QComboBox* m_unitPopup = nullptr;
    QLineEdit* m_widthField = nullptr;
    QLineEdit* m_heightField = nullptr;
    QPushButton* m_defaultButton = nullptr;
    paint::PixelSize m_defaultSize;
    paint::LengthUnit m_unit = paint::LengthUnit::pixels;
    int m_dpi = 96;
    qint64 m_widthPixels = 0;
    qint64 m_heightPixels = 0;
    QString m_shownWidth;
    QString m_shownHeight;
};

}  // namespace qv::paintapp
