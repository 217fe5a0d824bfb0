#include "PhonesUI/PhonesPane.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "PhonesUI/PhonesPaneModel.h"
#include "PhonesUI/SettingsPageOpening.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCoreUI/ModuleEnableSection.h"
#include "QuorvelleUI/PaneControls.h"
#include "QuorvelleUI/SymbolImages.h"
#include "QuorvelleUI/SystemPalette.h"

namespace qv::phones {

namespace PC = ui::PaneControls;

namespace {

struct Row {
    QString id;
    PhonesPaneModel::StatePresentation state;
    /// Empty: the row has no button.
    QString address;
    /// Empty: the row's own note.
    QString note = {};
};

void tint(QWidget& widget, const QColor& colour)
{
    QPalette palette = widget.palette();
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::Text, colour);
    widget.setPalette(palette);
}

/// The state's symbol and text, both in its tint; identified by the row's identifier and ".state".
QWidget* stateLabel(const QString& rowId, const PhonesPaneModel::StatePresentation& state, QWidget* parent)
{
    const QString text = L::string(state.textKey);
    const QColor colour = ui::SystemPalette::color(state.tint);
    auto* label = new QWidget(parent);
    PC::identify(*label, rowId + QStringLiteral(".state"), text);
    auto* layout = new QHBoxLayout(label);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto* symbol = new QLabel(label);
    // A screen reader says what the picture means, never the symbol's internal name.
    PC::identify(*symbol, rowId + QStringLiteral(".state.symbol"), text);
    symbol->setProperty("qvSymbol", state.symbol);
    const qreal ratio = parent ? parent->devicePixelRatioF() : 1.0;
    QPixmap pixmap(QSize(16, 16) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    {
        QPainter painter(&pixmap);
        ui::SymbolImages::draw(painter, state.symbol, QPointF(8, 8), 14, colour);
    }
    symbol->setPixmap(pixmap);
    auto* words = new QLabel(text, label);
    PC::identify(*words, rowId + QStringLiteral(".state.text"), text);
    tint(*words, colour);
    layout->addWidget(symbol);
    layout->addWidget(words);
    return label;
}

}  // namespace

PhonesPane::PhonesPane(PhonesPaneModel& model, ModulePaneContext context, std::shared_ptr<SettingsPageOpening> pages,
                       QWidget* parent)
    : ui::RebuildingPane(parent), m_model(&model), m_context(std::move(context)), m_pages(std::move(pages))
{
    PC::identify(*this, QStringLiteral("phones.pane"), L::string(QStringLiteral("module.phones.name")));
    connect(&model, &PhonesPaneModel::extensionStateChanged, this, &PhonesPane::rebuild);
    connect(&model, &PhonesPaneModel::removableVolumesConfirmedChanged, this, &PhonesPane::rebuild);
    connect(&model, &PhonesPaneModel::notificationPermissionChanged, this, &PhonesPane::rebuild);
    connect(&model, &PhonesPaneModel::unreadablePhonesChanged, this, &PhonesPane::rebuild);
    rebuild();
}

PhonesPane::~PhonesPane() = default;

QWidget* PhonesPane::buildContent()
{
    auto* content = new QWidget;
    PC::identify(*content, QStringLiteral("phones.pane.content"), L::string(QStringLiteral("module.phones.name")));
    auto* layout = new QVBoxLayout(content);
    layout->addWidget(new ModuleEnableSection(m_context.enableControls, content));

    auto* about = PC::section(QStringLiteral("phones.pane.about"), QString(), content);
    auto* note = new QLabel(L::string(QStringLiteral("phones.pane.note")), about);
    PC::identify(*note, QStringLiteral("phones.pane.note"), note->text());
    note->setWordWrap(true);
    tint(*note, ui::SystemPalette::color(ui::SystemColor::secondaryLabel));
    PC::formOf(*about)->addRow(note);
    layout->addWidget(about);

    auto* permissions = PC::section(QStringLiteral("phones.pane.permissions"),
                                    L::string(QStringLiteral("phones.pane.permissions")), content);
    QFormLayout* form = PC::formOf(*permissions);
    if (m_model) {
        const Row rows[] = {
            {QStringLiteral("phones.pane.extension"), PhonesPaneModel::presentation(m_model->extensionState()),
             PhonesPaneModel::extensionSettingsURL},
            // A phone that could not be read is told here, by name and why.
            {QStringLiteral("phones.pane.volumes"),
             PhonesPaneModel::volumesPresentation(m_model->removableVolumesConfirmed(),
                                                  !m_model->unreadablePhones().isEmpty()),
             PhonesPaneModel::removableVolumesSettingsURL,
             PhonesPaneModel::unreadableText(m_model->unreadablePhones())},
            {QStringLiteral("phones.pane.notifications"),
             PhonesPaneModel::presentation(m_model->notificationPermission()), QString()},
        };
        for (const Row& row : rows) {
            auto* box = new QWidget(permissions);
            PC::identify(*box, row.id, L::string(row.id));
            auto* stack = new QVBoxLayout(box);
            stack->setContentsMargins(0, 0, 0, 0);
            stack->setSpacing(6);
            auto* line = new QHBoxLayout;
            auto* title = new QLabel(L::string(row.id), box);
            PC::identify(*title, row.id + QStringLiteral(".title"), title->text());
            title->setWordWrap(true);
            line->addWidget(title, 1);
            line->addWidget(stateLabel(row.id, row.state, box));
            if (!row.address.isEmpty() && m_pages && m_pages->canOpen(row.address)) {
                const QString key = row.id + QStringLiteral(".open");
                line->addWidget(PC::button(
                    key, L::string(key),
                    [pages = std::weak_ptr<SettingsPageOpening>(m_pages), address = row.address] {
                        if (const auto opener = pages.lock())
                            opener->open(address);
                    },
                    box));
            }
            stack->addLayout(line);
            stack->addWidget(PC::note(row.id + QStringLiteral(".note"),
                                      row.note.isEmpty() ? L::string(row.id + QStringLiteral(".note")) : row.note,
                                      box));
            form->addRow(box);
        }
    }
    layout->addWidget(permissions);
    layout->addStretch(1);
    return content;
}

void PhonesPane::showEvent(QShowEvent* event)
{
    ui::RebuildingPane::showEvent(event);
    if (m_model)
        m_model->refreshModule();
}

}  // namespace qv::phones

#include "moc_PhonesPane.cpp"
