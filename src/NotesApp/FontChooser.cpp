#include "NotesApp/FontChooser.h"

#include <cmath>
#include <cstdlib>

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "NotesCoreFonts/MonospacedFonts.h"
#include "QuorvelleCore/Foundation/L.h"

namespace qv::notesapp::FontChooser {

namespace {

QString wholeNumber(double value)
{
    return QString::number(qint64(std::round(value)));
}

/// The family the editor draws a font name in: the font itself when installed, else the system's fixed font.
QString drawnFamily(const QString& fontName)
{
    if (QFontDatabase::families().contains(fontName))
        return fontName;
    return QFontInfo(QFontDatabase::systemFont(QFontDatabase::FixedFont)).family();
}

void refreshSample(const Controls& controls)
{
    const double points = size(controls.sizeField->text(), controls.stepper->value());
    const QString name = controls.namePopUp->currentText();
    QFont font;
    if (!name.isEmpty() && QFontDatabase::families().contains(name))
        font = QFont(name);
    else
        font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(points);
    font.setWeight(QFont::Normal);
    controls.sample->setFont(font);
}

}  // namespace

double size(const QString& fieldText, double stepperValue)
{
    const QByteArray text = fieldText.trimmed().toLatin1();
    double value = stepperValue;
    if (!text.isEmpty()) {
        // The C form of a number, whatever the user's locale.
        char* end = nullptr;
        const double parsed = std::strtod(text.constData(), &end);
        if (end == text.constData() + text.size() && !std::isnan(parsed))
            value = parsed;
    }
    return std::clamp(value, minimumSize, maximumSize);
}

Controls present(QWidget* window, const QString& fontName, double fontSize,
                 std::function<void(const QString& name, double size)> completion)
{
    Controls controls;
    auto* dialog = new QDialog(window);
    dialog->setWindowTitle(L::string(QStringLiteral("notes.font.title")));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    controls.dialog = dialog;
    controls.namePopUp = new QComboBox(dialog);
    // A stored name that is not installed is not offered: the box shows the font the text is drawn in.
    const QString shown = drawnFamily(fontName);
    controls.namePopUp->addItems(notes::MonospacedFonts::installed(shown));
    controls.namePopUp->setCurrentIndex(controls.namePopUp->findText(shown));
    controls.namePopUp->setFixedWidth(260);
    controls.sizeField = new QLineEdit(dialog);
    controls.sizeField->setAlignment(Qt::AlignRight);
    controls.sizeField->setFixedWidth(64);
    controls.stepper = new QDoubleSpinBox(dialog);
    controls.stepper->setRange(minimumSize, maximumSize);
    controls.stepper->setSingleStep(1);
    controls.stepper->setDecimals(1);
    controls.stepper->setWrapping(false);
    controls.stepper->setValue(fontSize);
    controls.stepper->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    controls.stepper->setFixedWidth(19 + 40);
    controls.sizeField->setText(wholeNumber(fontSize));
    controls.sample = new QLabel(L::string(QStringLiteral("notes.font.sample")), dialog);
    controls.sample->setTextFormat(Qt::PlainText);
    controls.sample->setMinimumWidth(10);
    dialog->setObjectName(QStringLiteral("notesFontPanel"));
    dialog->setAccessibleName(L::string(QStringLiteral("notes.font.title")));
    controls.namePopUp->setObjectName(QStringLiteral("notesFontName"));
    controls.namePopUp->setAccessibleName(L::string(QStringLiteral("notes.font.name")));
    controls.sizeField->setObjectName(QStringLiteral("notesFontSize"));
    controls.sizeField->setAccessibleName(L::string(QStringLiteral("notes.font.size")));
    controls.stepper->setObjectName(QStringLiteral("notesFontSizeStepper"));
    controls.stepper->setAccessibleName(L::string(QStringLiteral("notes.font.size")));
    controls.sample->setObjectName(QStringLiteral("notesFontSample"));
    controls.sample->setAccessibleName(L::string(QStringLiteral("notes.font.sample")));

    QObject::connect(controls.namePopUp, &QComboBox::currentIndexChanged, dialog,
                     [controls] { refreshSample(controls); });
    QObject::connect(controls.sizeField, &QLineEdit::returnPressed, dialog, [controls] {
        const double points = size(controls.sizeField->text(), controls.stepper->value());
        controls.stepper->setValue(points);
        controls.sizeField->setText(wholeNumber(points));
        refreshSample(controls);
    });
    QObject::connect(controls.stepper, &QDoubleSpinBox::valueChanged, dialog, [controls](double value) {
        controls.sizeField->setText(wholeNumber(value));
        refreshSample(controls);
    });
    refreshSample(controls);

    auto* nameRow = new QHBoxLayout;
    nameRow->setSpacing(6);
    auto* nameLabel = new QLabel(L::string(QStringLiteral("notes.font.name")), dialog);
    nameLabel->setObjectName(QStringLiteral("notesFontNameLabel"));
    nameLabel->setBuddy(controls.namePopUp);
    nameRow->addWidget(nameLabel);
    nameRow->addWidget(controls.namePopUp);
    auto* sizeRow = new QHBoxLayout;
    sizeRow->setSpacing(6);
    auto* sizeLabel = new QLabel(L::string(QStringLiteral("notes.font.size")), dialog);
    sizeLabel->setObjectName(QStringLiteral("notesFontSizeLabel"));
    sizeLabel->setBuddy(controls.sizeField);
    sizeRow->addWidget(sizeLabel);
    sizeRow->addWidget(controls.sizeField);
    sizeRow->addWidget(controls.stepper);
    sizeRow->addStretch(1);
    auto* buttons = new QDialogButtonBox(dialog);
    buttons->setObjectName(QStringLiteral("notesFontButtons"));
    QPushButton* confirm =
        buttons->addButton(L::string(QStringLiteral("notes.font.confirm")), QDialogButtonBox::AcceptRole);
    confirm->setObjectName(QStringLiteral("notesFontConfirm"));
    buttons->addButton(L::string(QStringLiteral("notes.alert.cancel")), QDialogButtonBox::RejectRole)
        ->setObjectName(QStringLiteral("notesFontCancel"));
    confirm->setDefault(false);
    confirm->setAutoDefault(false);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    auto* column = new QVBoxLayout(dialog);
    column->setSpacing(10);
    auto* title = new QLabel(L::string(QStringLiteral("notes.font.title")), dialog);
    title->setObjectName(QStringLiteral("notesFontTitle"));
    column->addWidget(title);
    column->addLayout(nameRow);
    column->addLayout(sizeRow);
    column->addWidget(controls.sample);
    column->addWidget(buttons);

    QObject::connect(
        dialog, &QDialog::accepted, dialog, [controls, fontName, shown, completion = std::move(completion)] {
            QString name = controls.namePopUp->currentIndex() >= 0 ? controls.namePopUp->currentText() : fontName;
            // Left at the font drawn in its place, the stored name stays as it was.
            if (name == shown)
                name = fontName;
            if (completion)
                completion(name, size(controls.sizeField->text(), controls.stepper->value()));
        });
    dialog->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    dialog->open();
    return controls;
}

}  // namespace qv::notesapp::FontChooser
