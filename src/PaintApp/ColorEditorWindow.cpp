#include "PaintApp/ColorEditorWindow.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "PaintApp/ColorGridView.h"
#include "PaintApp/ColorPreviewView.h"
#include "PaintApp/HueSaturationMatrixView.h"
#include "PaintApp/LuminanceBarView.h"
#include "PaintApp/SizeDialog.h"
#include "QuorvelleCore/Foundation/L.h"

namespace qv::paintapp {

using paint::ColorEditorModel;
using paint::RGBA;

namespace {

using L::text;

QLabel* label(const char* key, const char* name)
{
    auto* label = new QLabel(text(key));
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

RGBA opaque(RGBA color)
{
    color.a = 255;
    return color;
}

constexpr std::array<const char*, 6> fieldNames{"hue", "saturation", "luminance", "red", "green", "blue"};
constexpr std::array<const char*, 6> fieldKeys{"paint.colorEditor.hue",       "paint.colorEditor.saturation",
                                               "paint.colorEditor.luminance", "paint.colorEditor.red",
                                               "paint.colorEditor.green",     "paint.colorEditor.blue"};

}  // namespace

ColorEditorWindow::ColorEditorWindow(RGBA initial, const QList<RGBA>& custom, AddCustom onAddCustom, QWidget* parent)
    : QDialog(parent), m_model(opaque(initial)), m_onAddCustom(std::move(onAddCustom)),
      m_basicGrid(new ColorGridView(10, 2)), m_customGrid(new ColorGridView(10, 1)),
      m_matrix(new HueSaturationMatrixView), m_bar(new LuminanceBarView), m_preview(new ColorPreviewView)
{
    setObjectName(QStringLiteral("paint.colorEditor"));
    setWindowTitle(text("paint.colorEditor.title"));
    setAccessibleName(windowTitle());
    const auto name = [](QWidget* widget, const char* objectName, const QString& accessible) {
        widget->setObjectName(QString::fromLatin1(objectName));
        widget->setAccessibleName(accessible);
    };
    name(m_basicGrid, "basicColors", text("paint.colorEditor.basicColors"));
    name(m_customGrid, "customColors", text("paint.colorEditor.customColors"));
    name(m_matrix, "matrix", text("paint.colorEditor.hue"));
    name(m_bar, "luminanceBar", text("paint.colorEditor.luminance"));
    name(m_preview, "preview", text("paint.colorEditor.solid"));
    m_basicGrid->setColors(QList<RGBA>(ColorEditorModel::basicColors().begin(), ColorEditorModel::basicColors().end()));
    m_customGrid->setColors(custom);

    auto* palette = new QVBoxLayout;
    palette->setSpacing(6);
    palette->addWidget(label("paint.colorEditor.basicColors", "basicColorsLabel"));
    palette->addWidget(m_basicGrid);
    palette->addSpacing(16 - 6);
    palette->addWidget(label("paint.colorEditor.customColors", "customColorsLabel"));
    palette->addWidget(m_customGrid);
    palette->addStretch();

    auto* pickers = new QHBoxLayout;
    pickers->setSpacing(8);
    pickers->addWidget(m_matrix, 0, Qt::AlignTop);
    pickers->addWidget(m_bar, 0, Qt::AlignTop);
    pickers->addStretch();

    auto* previewGroup = new QVBoxLayout;
    previewGroup->setSpacing(4);
    previewGroup->addWidget(m_preview, 0, Qt::AlignHCenter);
    previewGroup->addWidget(label("paint.colorEditor.solid", "solidLabel"), 0, Qt::AlignHCenter);
    previewGroup->addStretch();
    auto* values = new QHBoxLayout;
    values->setSpacing(16);
    values->addLayout(previewGroup);
    for (int group = 0; group < 2; ++group) {
        auto* grid = new QGridLayout;
        grid->setVerticalSpacing(4);
        grid->setHorizontalSpacing(6);
        for (int row = 0; row < 3; ++row) {
            const size_t i = size_t(group * 3 + row);
            auto* field = new QLineEdit;
            field->setObjectName(QString::fromLatin1(fieldNames[i]));
            field->setAccessibleName(text(fieldKeys[i]));
            field->setFixedWidth(48);
            field->setAlignment(Qt::AlignRight);
            connect(field, &QLineEdit::editingFinished, this, [this, field] { fieldChanged(field); });
            m_fields[i] = field;
            auto* caption = new QLabel(text(fieldKeys[i]));
            caption->setObjectName(QStringLiteral("%1Label").arg(QLatin1String(fieldNames[i])));
            caption->setBuddy(field);
            grid->addWidget(caption, row, 0, Qt::AlignRight);
            grid->addWidget(field, row, 1);
        }
        values->addLayout(grid);
    }
    values->addStretch();

    auto* addCustom = new QPushButton(text("paint.colorEditor.addCustom"));
    name(addCustom, "addCustom", addCustom->text());
    addCustom->setAutoDefault(false);
    auto* editor = new QVBoxLayout;
    editor->setSpacing(12);
    editor->addLayout(pickers);
    editor->addLayout(values);
    editor->addWidget(addCustom, 0, Qt::AlignLeft);

    auto* mainRow = new QHBoxLayout;
    mainRow->setSpacing(24);
    mainRow->addLayout(palette);
    mainRow->addLayout(editor);

    auto* cancel = new QPushButton(text("paint.dialog.cancel"));
    name(cancel, "cancel", cancel->text());
    cancel->setAutoDefault(false);
    auto* ok = new QPushButton(text("paint.dialog.ok"));
    name(ok, "ok", ok->text());
    ok->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(ok);

    auto* content = new QVBoxLayout(this);
    content->setContentsMargins(20, 20, 20, 20);
    content->setSpacing(20);
    content->addLayout(mainRow);
    content->addLayout(buttons);

    connect(m_basicGrid, &ColorGridView::picked, this, &ColorEditorWindow::pick);
    connect(m_customGrid, &ColorGridView::picked, this, &ColorEditorWindow::pick);
    connect(m_matrix, &HueSaturationMatrixView::picked, this, [this](QPointF point, QSizeF size) {
        m_model.pickInMatrix(point, size);
        showModel();
    });
    connect(m_bar, &LuminanceBarView::picked, this, [this](double y, double height) {
        m_model.pickInLuminanceBar(y, height);
        showModel();
    });
    connect(addCustom, &QPushButton::clicked, this, &ColorEditorWindow::addCustomClicked);
    connect(ok, &QPushButton::clicked, this, &ColorEditorWindow::okClicked);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    showModel();
}

void ColorEditorWindow::showModel()
{
    m_matrix->setHsl(m_model.hsl());
    m_bar->setHsl(m_model.hsl());
    m_preview->setColor(m_model.color());
    for (size_t i = 0; i < m_fields.size(); ++i)
        m_fields[i]->setText(QString::number(m_model.value(ColorEditorModel::allFields[i])));
}

ColorEditorWindow::~ColorEditorWindow()
{
    // ~QDialog hides a dialog still shown, which takes the focus from a field after this part is gone: its
    // editingFinished must not reach the model then.
    for (QLineEdit* field : m_fields)
        if (field)
            field->disconnect(this);
}

std::optional<ColorEditorModel::Field> ColorEditorWindow::field(const QLineEdit* field) const
{
    for (size_t i = 0; i < m_fields.size(); ++i)
        if (m_fields[i] == field)
            return ColorEditorModel::allFields[i];
    return std::nullopt;
}

void ColorEditorWindow::fieldChanged(QLineEdit* edited)
{
    const std::optional<qint64> number = SizeDialog::readInteger(edited->text().trimmed());
    const std::optional<ColorEditorModel::Field> which = field(edited);
    if (!number || !which) {
        showModel();
        return;
    }
    if (m_model.set(*which, *number))
        showModel();
    else
        edited->setText(QString::number(*number));
}

void ColorEditorWindow::pick(RGBA color)
{
    m_model = ColorEditorModel(opaque(color));
    showModel();
}

void ColorEditorWindow::addCustomClicked()
{
    if (m_onAddCustom)
        m_customGrid->setColors(m_onAddCustom(m_model.color()));
}

void ColorEditorWindow::okClicked()
{
    // A number typed and not yet committed counts.
    for (QLineEdit* edited : m_fields)
        if (edited == focusWidget())
            fieldChanged(edited);
    accept();
}

}  // namespace qv::paintapp

#include "moc_ColorEditorWindow.cpp"
