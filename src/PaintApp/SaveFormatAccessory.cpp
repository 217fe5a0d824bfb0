#include "PaintApp/SaveFormatAccessory.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>

#include "ImageFormats/ImageFormatSupport.h"
#include "QuorvelleCore/Foundation/EnumTable.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCoreUI/SuiteFileDialog.h"

namespace qv::paintapp {

using paint::ImageFormat;

SaveFormatAccessory::SaveFormatAccessory(QList<ImageFormat> formats, ImageFormat selected, QObject* parent)
    : QObject(parent), m_formats(std::move(formats)),
      m_selected(m_formats.contains(selected) || m_formats.isEmpty() ? selected : m_formats.first())
{
}

QString SaveFormatAccessory::filter(ImageFormat format)
{
    // Every extension of the format, so that the pictures already there under any of them are listed.
    QStringList patterns;
    for (const QString& extension : paint::imageFormatExtensions(format))
        patterns.append(QStringLiteral("*.") + extension);
    return L::string(QStringLiteral("paint.format.") + qv::rawString(format)) + QStringLiteral(" (")
           + patterns.join(u' ') + u')';
}

QStringList SaveFormatAccessory::filters() const
{
    QStringList result;
    for (ImageFormat format : m_formats)
        result.append(filter(format));
    return result;
}

void SaveFormatAccessory::formatChanged(int index)
{
    if (index < 0 || index >= m_formats.size())
        return;
    m_selected = m_formats[index];
    Q_EMIT changed(m_selected);
}

void SaveFormatAccessory::attach(QFileDialog* panel)
{
    panel->setLabelText(QFileDialog::FileType, L::string(QStringLiteral("paint.dialog.format")));
    panel->setNameFilters(filters());
    panel->selectNameFilter(filter(m_selected));
    connect(panel, &QFileDialog::filterSelected, this,
            [this](const QString& chosen) { formatChanged(int(filters().indexOf(chosen))); });
    QPointer<QFileDialog> target(panel);
    connect(this, &SaveFormatAccessory::changed, panel, [target](ImageFormat format) {
        if (!target)
            return;
        // The name as typed so far: the panel's own field when it has one.
        const auto* field = target->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QString name = field ? field->text() : QString();
        if (name.isEmpty() && !target->selectedFiles().isEmpty())
            name = QFileInfo(target->selectedFiles().first()).fileName();
        target->selectNameFilter(filter(format));
        if (!name.isEmpty())
            target->selectFile(image::ImageFormatSupport::fileName(format, name));
    });
}

void SaveFormatAccessory::relabel(QFileDialog& panel) const
{
    panel.setLabelText(QFileDialog::FileType, L::string(QStringLiteral("paint.dialog.format")));
    ui::relabelNameFilters(panel, filters());
}

}  // namespace qv::paintapp

#include "moc_SaveFormatAccessory.cpp"
