#include "PaintApp/ImagePropertiesAccessory.h"

#include <tuple>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QComboBox>
#include <QDateTime>
#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>

#include "ImageFormats/ImageHeader.h"
#include "ImageFormats/ImageProperties.h"
#include "ImageIO/PaintImageIO.h"
#include "Platform/FileNameCodec.h"
#include "QuorvelleCore/Foundation/ByteCount.h"
#include "QuorvelleCore/Foundation/EnumTable.h"
#include "QuorvelleCore/Foundation/L.h"

namespace qv::paintapp {

using image::ImageProperties;
using paint::LengthUnit;

namespace {

using L::text;

/// Enough for any header that states a resolution ahead of the pixels (a large ICC profile or Exif block
/// included); the pixels themselves are never read.
constexpr qint64 headerBytes = 1024 * 1024;

QLabel* label(const QString& text, const char* name, bool secondary = false)
{
    auto* label = new QLabel(text);
    label->setObjectName(QString::fromLatin1(name));
    label->setAccessibleName(text);
    if (secondary)
        label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

}  // namespace

ImagePropertiesAccessory::ImagePropertiesAccessory(const ImagePropertiesSheet::Input& input, QWidget* parent)
    : QWidget(parent), m_unitPopup(new QComboBox), m_widthField(new QLineEdit), m_heightField(new QLineEdit),
      m_defaultButton(new QPushButton(text("paint.properties.default"))), m_defaultSize(input.defaultSize),
      m_widthPixels(input.width), m_heightPixels(input.height)
{
    setObjectName(QStringLiteral("paint.imageProperties"));
    setAccessibleName(text("paint.properties.title"));
    const std::optional<qint64> declared = fileDPI(input.filePath);
    m_dpi = declared ? ImageProperties::clampedDPI(*declared) : ImageProperties::defaultDPI;
    const FileFacts facts = fileFacts(input.filePath);

    m_unitPopup->setObjectName(QStringLiteral("unit"));
    m_unitPopup->setAccessibleName(text("paint.properties.units"));
    for (LengthUnit unit : allCases<LengthUnit>())
        m_unitPopup->addItem(L::string(ImageProperties::titleKey(unit)));
    m_unitPopup->setCurrentIndex(0);
    connect(m_unitPopup, &QComboBox::currentIndexChanged, this, &ImagePropertiesAccessory::unitChanged);

    for (auto [field, name, key] : {std::tuple{m_widthField, "width", "paint.dialog.width"},
                                    std::tuple{m_heightField, "height", "paint.dialog.height"}}) {
        field->setObjectName(QString::fromLatin1(name));
        field->setAccessibleName(text(key));
        field->setAlignment(Qt::AlignRight);
        field->setFixedWidth(90);
    }
    m_defaultButton->setObjectName(QStringLiteral("default"));
    m_defaultButton->setAccessibleName(m_defaultButton->text());
    m_defaultButton->setAutoDefault(false);
    connect(m_defaultButton, &QPushButton::clicked, this, &ImagePropertiesAccessory::defaultClicked);

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setVerticalSpacing(6);
    grid->setHorizontalSpacing(8);
    const auto row = [grid](int at, QWidget* first, QWidget* second, bool spaceAbove = false) {
        if (spaceAbove)
            grid->setRowMinimumHeight(at * 2, 8);
        if (first)
            grid->addWidget(first, at * 2 + 1, 0, Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(second, at * 2 + 1, 1, Qt::AlignLeft | Qt::AlignVCenter);
    };
    row(0, label(text("paint.properties.lastSaved"), "lastSavedLabel"), label(facts.date, "lastSaved", true));
    row(1, label(text("paint.properties.sizeOnDisk"), "sizeOnDiskLabel"), label(facts.size, "sizeOnDisk", true));
    row(2, label(text("paint.properties.units"), "unitsLabel"), m_unitPopup, true);
    row(3, label(text("paint.properties.resolution"), "resolutionLabel"),
        label(QString::number(m_dpi), "resolution", true));
    row(4, label(text("paint.dialog.width"), "widthLabel"), m_widthField);
    row(5, label(text("paint.dialog.height"), "heightLabel"), m_heightField);
    row(6, nullptr, m_defaultButton, true);
    setFixedWidth(300);
    showSize();
}

std::optional<qint64> ImagePropertiesAccessory::fileDPI(const std::optional<QString>& path)
{
    if (!path)
        return std::nullopt;
    // By the name's own bytes, which Qt would read as UTF-8; non-blocking, so that a pipe cannot hold the window.
    const int fd = ::open(FileNameCodec::encode(*path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return std::nullopt;
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return std::nullopt;
    }
    const QByteArray bytes = file.read(headerBytes);
    const auto format = image::PaintImageIO::detectFormat(bytes);
    if (!format)
        return std::nullopt;
    const std::optional<qint64> dpi = image::ImageHeader::resolution(*format, bytes).horizontal;
    if (!dpi || *dpi <= 0)
        return std::nullopt;
    return dpi;
}

ImagePropertiesAccessory::FileFacts ImagePropertiesAccessory::fileFacts(const std::optional<QString>& path)
{
    FileFacts facts{text("paint.properties.notAvailable"), text("paint.properties.notAvailable")};
    if (!path)
        return facts;
    struct stat st {};
    if (::stat(FileNameCodec::encode(*path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return facts;
    const QLocale locale = L::locale();
    facts.size = formatByteCount(qint64(st.st_size), ByteUnits{}, locale);
    const QDateTime modified =
        QDateTime::fromMSecsSinceEpoch(qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000);
    if (modified.isValid())
        facts.date = locale.toString(modified.date(), QLocale::ShortFormat) + QLatin1Char(' ')
                     + locale.toString(modified.time(), QLocale::ShortFormat);
    return facts;
}

QString ImagePropertiesAccessory::format(double value, LengthUnit unit)
{
    QLocale locale = L::locale();
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    QString text = locale.toString(value, 'f', ImageProperties::fractionDigits(unit));
    // At most the unit's digits, and no trailing zeros after them.
    const QString point = locale.decimalPoint();
    if (ImageProperties::fractionDigits(unit) > 0 && text.contains(point)) {
        while (text.endsWith(locale.zeroDigit()))
            text.chop(1);
        if (text.endsWith(point))
            text.chop(point.size());
    }
    return text.isEmpty() ? QString::number(value) : text;
}

void ImagePropertiesAccessory::showSize()
{
    m_shownWidth = format(ImageProperties::value(m_widthPixels, m_unit, m_dpi), m_unit);
    m_shownHeight = format(ImageProperties::value(m_heightPixels, m_unit, m_dpi), m_unit);
    m_widthField->setText(m_shownWidth);
    m_heightField->setText(m_shownHeight);
}

bool ImagePropertiesAccessory::readFields()
{
    const QLocale locale = L::locale();
    const std::optional<qint64> width =
        ImageProperties::pixels(m_widthField->text(), m_shownWidth, m_widthPixels, m_unit, m_dpi, locale);
    if (!width)
        return false;
    const std::optional<qint64> height =
        ImageProperties::pixels(m_heightField->text(), m_shownHeight, m_heightPixels, m_unit, m_dpi, locale);
    if (!height)
        return false;
    m_widthPixels = *width;
    m_heightPixels = *height;
    return true;
}

void ImagePropertiesAccessory::unitChanged(int index)
{
    (void)readFields();
    const auto units = allCases<LengthUnit>();
    if (index < 0 || index >= qsizetype(std::size(units)))
        return;
    m_unit = units[size_t(index)];
    showSize();
}

void ImagePropertiesAccessory::defaultClicked()
{
    m_widthPixels = m_defaultSize.width;
    m_heightPixels = m_defaultSize.height;
    showSize();
}

}  // namespace qv::paintapp

#include "moc_ImagePropertiesAccessory.cpp"
