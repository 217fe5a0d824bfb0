#include "PaintApp/SizeDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "PaintCore/Transforms.h"
#include "QuorvelleCore/Foundation/L.h"

namespace qv::paintapp {

namespace {

using L::text;

// The caption in the grid's first column and the field in its second, so that every row's field starts at the
// same x whatever its caption's width in the language shown.
void addLabelledRow(QGridLayout* grid, const QString& label, QLineEdit* field, const char* name)
{
    const int row = grid->rowCount();
    auto* caption = new QLabel(label);
    caption->setObjectName(QStringLiteral("%1Label").arg(QLatin1String(name)));
    caption->setBuddy(field);
    field->setObjectName(QString::fromLatin1(name));
    field->setAccessibleName(label);
    field->setFixedWidth(80);
    grid->addWidget(caption, row, 0);
    grid->addWidget(field, row, 1);
}

}  // namespace

SizeDialog::SizeDialog(const QString& title, paint::PixelSize current, bool showsSmooth, QWidget* parent)
    : QDialog(parent), m_width(new QLineEdit(QString::number(current.width))),
      m_height(new QLineEdit(QString::number(current.height))), m_smooth(new QCheckBox(text("paint.dialog.smooth")))
{
    setObjectName(QStringLiteral("paint.sizeDialog"));
    setAccessibleName(title);
    setWindowTitle(title);
    setWindowModality(Qt::ApplicationModal);
    auto* layout = new QVBoxLayout(this);
    auto* message = new QLabel(title);
    message->setObjectName(QStringLiteral("title"));
    QFont bold = message->font();
    bold.setBold(true);
    message->setFont(bold);
    layout->addWidget(message);

    auto* accessory = new QWidget;
    accessory->setObjectName(QStringLiteral("accessory"));
    accessory->setMinimumWidth(240);
    accessory->setFixedHeight(showsSmooth ? 96 : 72);
    auto* stack = new QVBoxLayout(accessory);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(6);
    auto* fields = new QGridLayout;
    fields->setContentsMargins(0, 0, 0, 0);
    fields->setHorizontalSpacing(6);
    fields->setVerticalSpacing(6);
    addLabelledRow(fields, text("paint.dialog.width"), m_width, "width");
    addLabelledRow(fields, text("paint.dialog.height"), m_height, "height");
    fields->setColumnStretch(2, 1);
    stack->addLayout(fields);
    m_smooth->setObjectName(QStringLiteral("smooth"));
    m_smooth->setAccessibleName(m_smooth->text());
    m_smooth->setChecked(true);
    m_smooth->setVisible(showsSmooth);
    stack->addWidget(m_smooth);
    stack->addStretch();
    layout->addWidget(accessory);

    auto* buttons = new QDialogButtonBox;
    QPushButton* ok = buttons->addButton(text("paint.dialog.ok"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("ok"));
    ok->setAccessibleName(ok->text());
    ok->setDefault(true);
    QPushButton* cancel = buttons->addButton(text("paint.dialog.cancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancel"));
    cancel->setAccessibleName(cancel->text());
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    m_width->selectAll();
}

QString SizeDialog::widthText() const
{
    return m_width->text();
}

QString SizeDialog::heightText() const
{
    return m_height->text();
}

bool SizeDialog::isSmooth() const
{
    return m_smooth->isChecked();
}

std::optional<qint64> SizeDialog::readInteger(const QString& text)
{
    qsizetype i = 0;
    if (!text.isEmpty() && (text[0] == QLatin1Char('+') || text[0] == QLatin1Char('-')))
        i = 1;
    if (i == text.size())
        return std::nullopt;
    for (qsizetype j = i; j < text.size(); ++j)
        if (text[j] < QLatin1Char('0') || text[j] > QLatin1Char('9'))
            return std::nullopt;
    bool ok = false;
    const qint64 value = text.toLongLong(&ok, 10);
    if (!ok)
        return std::nullopt;
    return value;
}

std::optional<paint::PixelSize> SizeDialog::readSize(const QString& width, const QString& height)
{
    const std::optional<qint64> w = readInteger(width);
    const std::optional<qint64> h = readInteger(height);
    if (!w || !h)
        return std::nullopt;
    const paint::PixelSize size{*w, *h};
    if (!paint::Transforms::isAcceptableSize(size))
        return std::nullopt;
    return size;
}

}  // namespace qv::paintapp

#include "moc_SizeDialog.cpp"
