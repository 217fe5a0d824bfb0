#include "PaintApp/ImagePropertiesSheet.h"

#include <QCoro/QCoroSignal>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "PaintApp/ImagePropertiesAccessory.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCoreUI/SheetQuestion.h"

namespace qv::paintapp {

QCoro::Task<std::optional<paint::PixelSize>> ImagePropertiesSheet::run(QPointer<QWidget> window, Input input)
{
    if (!SheetQuestion::canShowOver(window))
        co_return std::nullopt;
    const QString title = L::string(QStringLiteral("paint.properties.title"));
    QPointer<QDialog> sheet = new QDialog(window->window());
    sheet->setObjectName(QStringLiteral("paint.imagePropertiesSheet"));
    sheet->setAccessibleName(title);
    sheet->setWindowTitle(title);
    sheet->setWindowModality(Qt::WindowModal);
    auto* layout = new QVBoxLayout(sheet);
    auto* message = new QLabel(title);
    message->setObjectName(QStringLiteral("title"));
    QFont bold = message->font();
    bold.setBold(true);
    message->setFont(bold);
    layout->addWidget(message);
    auto* accessory = new ImagePropertiesAccessory(input);
    layout->addWidget(accessory);
    auto* buttons = new QDialogButtonBox;
    QPushButton* ok = buttons->addButton(L::string(QStringLiteral("paint.dialog.ok")), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("ok"));
    ok->setAccessibleName(ok->text());
    ok->setDefault(true);
    QPushButton* cancel =
        buttons->addButton(L::string(QStringLiteral("paint.dialog.cancel")), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancel"));
    cancel->setAccessibleName(cancel->text());
    QObject::connect(buttons, &QDialogButtonBox::accepted, sheet, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, sheet, &QDialog::reject);
    sheet->open();
    const int result = co_await qCoro(sheet.data(), &QDialog::finished);
    std::optional<paint::PixelSize> answer;
    if (sheet && result == QDialog::Accepted)
        answer = accessory->readFields() ? paint::PixelSize{accessory->widthPixels(), accessory->heightPixels()}
                                         : paint::PixelSize{0, 0};
    if (sheet)
        sheet->deleteLater();
    co_return answer;
}

}  // namespace qv::paintapp
