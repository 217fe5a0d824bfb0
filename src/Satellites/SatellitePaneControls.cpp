#include "Satellites/SatellitePaneControls.h"

#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QToolButton>
#include <QVBoxLayout>

#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleUI/PaneControls.h"

namespace qv::satellites::SatellitePaneControls {

QLineEdit* integerField(const QString& identifier, const QString& accessibleName, qint64 value, int width,
                        std::function<void(qint64)> committed, QWidget* parent)
{
    const QLocale locale = L::locale();
    auto* field = new QLineEdit(locale.toString(value), parent);
    ui::PaneControls::identify(*field, identifier, accessibleName);
    field->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    field->setFixedWidth(width);
    QObject::connect(field, &QLineEdit::editingFinished, field, [field, value, committed = std::move(committed)] {
        bool ok = false;
        // Beyond 64 bits is no integer either: nothing is committed.
        const qint64 typed = L::locale().toLongLong(field->text().trimmed(), &ok);
        if (!ok) {
            field->setText(L::locale().toString(value));
            return;
        }
        if (committed)
            committed(typed);
    });
    return field;
}

QWidget* stepper(const QString& identifier, const QString& accessibleName, qint64 value, qint64 minimum, qint64 maximum,
                 std::function<void(qint64)> stepped, QWidget* parent)
{
    auto* box = new QWidget(parent);
    ui::PaneControls::identify(*box, identifier, accessibleName);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    const auto arrow = [&](Qt::ArrowType type, const QString& suffix, const QString& key, qint64 to, bool enabled) {
        auto* button = new QToolButton(box);
        ui::PaneControls::identify(*button, identifier + suffix, L::string(key).arg(accessibleName));
        button->setArrowType(type);
        button->setFixedSize(18, 11);
        button->setEnabled(enabled);
        QObject::connect(button, &QToolButton::clicked, button, [stepped, to] {
            if (stepped)
                stepped(to);
        });
        layout->addWidget(button);
    };
    arrow(Qt::UpArrow, QStringLiteral(".increment"), QStringLiteral("pane.stepper.increment"),
          std::min(value + 1, maximum), value < maximum);
    arrow(Qt::DownArrow, QStringLiteral(".decrement"), QStringLiteral("pane.stepper.decrement"),
          std::max(value - 1, minimum), value > minimum);
    return box;
}

QWidget* withNote(QWidget* control, QLabel* note, QWidget* parent)
{
    auto* column = new QWidget(parent);
    column->setObjectName(control->objectName() + QStringLiteral(".column"));
    column->setAccessibleName(control->accessibleName());
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    control->setParent(column);
    note->setParent(column);
    layout->addWidget(control, 0, Qt::AlignLeft);
    layout->addWidget(note);
    return column;
}

}  // namespace qv::satellites::SatellitePaneControls
