#include "QuorvelleUI/PaneControls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include "QuorvelleUI/AlertLine.h"
#include "QuorvelleUI/SystemPalette.h"

namespace qv::ui::PaneControls {

namespace {

/// Set while a pane shows a stored state in a switch.
constexpr char kShowingState[] = "qv.paneControls.showingState";

/// Passes the wheel on from a control without the focus: ignored, the event goes to the control's parents.
class WheelNeedsFocus final : public QObject {
public:
    static WheelNeedsFocus& shared()
    {
        static auto* filter = new WheelNeedsFocus;
        return *filter;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Wheel)
            return false;
        auto* control = qobject_cast<QWidget*>(watched);
        if (!control || control->hasFocus())
            return false;
        event->ignore();
        return true;
    }
};

/// Sets up `label` as a caption: `identifier` and `text` given, wrapped, the caption size.
template <class Label>
Label* asCaption(Label* label, const QString& identifier, const QString& text)
{
    label->setText(text);
    identify(*label, identifier, text);
    label->setWordWrap(true);
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    QFont caption = label->font();
    caption.setPointSizeF(caption.pointSizeF() * 0.85);
    label->setFont(caption);
    return label;
}

QLabel* captionLabel(const QString& identifier, const QString& text, QWidget* parent)
{
    return asCaption(new QLabel(parent), identifier, text);
}

void paintRed(QLabel& label)
{
    QPalette palette = label.palette();
    palette.setColor(QPalette::WindowText, SystemPalette::color(SystemColor::red));
    label.setPalette(palette);
}

}  // namespace

void identify(QWidget& widget, const QString& identifier, const QString& accessibleName)
{
    widget.setObjectName(identifier);
    widget.setAccessibleName(accessibleName);
}

QGroupBox* section(const QString& identifier, const QString& title, QWidget* parent)
{
    auto* group = new QGroupBox(title, parent);
    identify(*group, identifier, title);
    auto* form = new QFormLayout(group);
    form->setRowWrapPolicy(QFormLayout::WrapLongRows);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    return group;
}

QFormLayout* formOf(QGroupBox& section)
{
    return qobject_cast<QFormLayout*>(section.layout());
}

QLabel* note(const QString& identifier, const QString& text, QWidget* parent)
{
    QLabel* label = captionLabel(identifier, text, parent);
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

QLabel* errorLine(const QString& identifier, const QString& text, QWidget* parent)
{
    QLabel* label = captionLabel(identifier, text, parent);
    paintRed(*label);
    return label;
}

AlertLine* alertLine(const QString& identifier, QWidget* parent)
{
    AlertLine* line = asCaption(new AlertLine(parent), identifier, QString());
    paintRed(*line);
    return line;
}

QCheckBox* toggle(const QString& identifier, const QString& title, bool on, std::function<void(bool)> changed,
                  QWidget* parent)
{
    auto* box = new QCheckBox(title, parent);
    identify(*box, identifier, title);
    box->setChecked(on);
    // Any change of state, not only a click: an assistive tool's toggle action emits no click.
    QObject::connect(box, &QCheckBox::toggled, box, [box, changed = std::move(changed)](bool checked) {
        if (changed && !box->property(kShowingState).toBool())
            changed(checked);
    });
    return box;
}

void showState(QCheckBox& toggle, bool on)
{
    toggle.setProperty(kShowingState, true);
    toggle.setChecked(on);
    toggle.setProperty(kShowingState, false);
}

void wheelOnlyWithFocus(QWidget& control)
{
    // A wheel focus policy hands the control the focus before the event arrives.
    if ((control.focusPolicy() & Qt::WheelFocus) == Qt::WheelFocus)
        control.setFocusPolicy(Qt::StrongFocus);
    control.installEventFilter(&WheelNeedsFocus::shared());
}

QComboBox* picker(const QString& identifier, const QString& accessibleName, const QStringList& options, int current,
                  std::function<void(int index)> chosen, QWidget* parent)
{
    auto* combo = new QComboBox(parent);
    identify(*combo, identifier, accessibleName);
    combo->addItems(options);
    combo->setCurrentIndex(current);
    wheelOnlyWithFocus(*combo);
    // Connected only now, so the value it is built with is no choice of the user's.
    QObject::connect(combo, &QComboBox::currentIndexChanged, combo, [chosen = std::move(chosen)](int index) {
        if (chosen && index >= 0)
            chosen(index);
    });
    return combo;
}

QPushButton* button(const QString& identifier, const QString& title, std::function<void()> pressed, QWidget* parent,
                    const QString& accessibleName)
{
    auto* push = new QPushButton(title, parent);
    identify(*push, identifier, accessibleName.isEmpty() ? title : accessibleName);
    QObject::connect(push, &QPushButton::clicked, push, [pressed = std::move(pressed)] {
        if (pressed)
            pressed();
    });
    return push;
}

}  // namespace qv::ui::PaneControls
