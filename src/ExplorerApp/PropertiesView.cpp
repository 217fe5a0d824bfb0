#include "ExplorerApp/PropertiesView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "ExplorerApp/FolderIcon.h"
#include "ExplorerApp/PropertiesModel.h"
#include "ExplorerCore/FolderIconCatalog.h"
#include "ExplorerCore/FolderTemplate.h"
#include "QuorvelleCore/Foundation/EnumTable.h"
#include "QuorvelleCore/Foundation/L.h"

namespace qv::explorerapp {

namespace {

constexpr int kPropertiesLabelWidth = 110;
constexpr int kPropertiesIconSide = 48;
constexpr int kPropertiesPickerCell = 56;
const QString kPropertiesEllipsis = QStringLiteral("\u2026");

QFont propertiesSmallFont(const QWidget* widget)
{
    QFont font = widget->font();
    font.setPointSizeF(std::max(1.0, font.pointSizeF() - 2));
    return font;
}

QLabel* propertiesCaption(const QString& key, QWidget* parent)
{
    auto* label = new QLabel(key.isEmpty() ? QString() : L::string(key), parent);
    label->setFont(propertiesSmallFont(label));
    label->setForegroundRole(QPalette::PlaceholderText);
    label->setFixedWidth(kPropertiesLabelWidth);
    label->setAlignment(Qt::AlignRight | Qt::AlignTop);
    label->setWordWrap(true);
    return label;
}

template <class W>
W* propertiesNamed(W* widget, const QString& name, const QString& accessible)
{
    widget->setObjectName(name);
    widget->setAccessibleName(accessible);
    return widget;
}

// A tab's scroll area that hints at its whole content: Qt's own bounds its hint to a few dozen lines of text, which
// would leave the window narrower and shorter than what it shows. The window is kept within the screen by its
// controller.
class PropertiesScrollArea final : public QScrollArea {
public:
    QSize sizeHint() const override
    {
        if (!widget())
            return QScrollArea::sizeHint();
        const int frame = 2 * frameWidth();
        return widget()->sizeHint() + QSize(frame, frame);
    }
};

QWidget* propertiesScrolled(QWidget* content, const QString& name)
{
    auto* area = new PropertiesScrollArea;
    area->setObjectName(name);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidget(content);
    return area;
}

}  // namespace

FolderIconPicker::FolderIconPicker(PropertiesModel& model, QWidget* parent) : QFrame(parent, Qt::Popup), m_model(model)
{
    setObjectName(QStringLiteral("explorer.folderIcon.picker"));
    setAccessibleName(L::string(u"explorer.folderIcon.title"_qs));
    setFrameShape(QFrame::StyledPanel);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(10);
    auto* title = new QLabel(L::string(u"explorer.folderIcon.title"_qs), this);
    title->setObjectName(QStringLiteral("explorer.folderIcon.titleLabel"));
    title->setFont(propertiesSmallFont(title));
    layout->addWidget(title);
    auto* grid = new QGridLayout;
    grid->setSpacing(6);
    const auto& choices = explorer::FolderIconCatalog::choices();
    for (qsizetype i = 0; i < choices.size(); ++i) {
        const explorer::FolderIconChoice choice = choices[i];
        const QString title = L::string(choice.titleKey());
        auto* button = propertiesNamed(new QToolButton(this), u"explorer.folderIcon.choice."_qs + choice.symbol, title);
        button->setAutoRaise(true);
        button->setIcon(QIcon(QPixmap::fromImage(FolderIcon::render(choice, kPropertiesIconSide))));
        button->setIconSize(QSize(kPropertiesIconSide, kPropertiesIconSide));
        button->setFixedSize(kPropertiesPickerCell, kPropertiesPickerCell);
        button->setToolTip(title);
        connect(button, &QToolButton::clicked, this, [this, choice] {
            m_model.setShowsIconPicker(false);
            if (m_model.onPickIcon)
                m_model.onPickIcon(choice);
        });
        grid->addWidget(button, int(i / columns), int(i % columns));
    }
    layout->addLayout(grid);
    auto* buttons = new QHBoxLayout;
    auto* choose =
        propertiesNamed(new QPushButton(L::string(u"explorer.folderIcon.chooseImage"_qs), this),
                        u"explorer.folderIcon.chooseImage"_qs, L::string(u"explorer.folderIcon.chooseImage"_qs));
    auto* restore = propertiesNamed(new QPushButton(L::string(u"explorer.folderIcon.restore"_qs), this),
                                    u"explorer.folderIcon.restore"_qs, L::string(u"explorer.folderIcon.restore"_qs));
    connect(choose, &QPushButton::clicked, this, [this] {
        m_model.setShowsIconPicker(false);
        if (m_model.onPickIconImage)
            m_model.onPickIconImage();
    });
    connect(restore, &QPushButton::clicked, this, [this] {
        m_model.setShowsIconPicker(false);
        if (m_model.onRestoreIcon)
            m_model.onRestoreIcon();
    });
    buttons->addWidget(choose);
    buttons->addStretch(1);
    buttons->addWidget(restore);
    layout->addLayout(buttons);
}

void FolderIconPicker::hideEvent(QHideEvent* event)
{
    // Dismissed by a click outside or by Escape.
    m_model.setShowsIconPicker(false);
    QFrame::hideEvent(event);
}

PropertiesView::PropertiesView(PropertiesModel& model, QWidget* parent) : QWidget(parent), m_model(model)
{
    setObjectName(QStringLiteral("explorer.properties.view"));
    setAccessibleName(L::string(u"explorer.properties.tab.general"_qs));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    m_tabs = propertiesNamed(new QTabWidget(this), u"explorer.properties.tabs"_qs,
                             L::string(u"explorer.properties.tab.general"_qs));
    m_tabs->addTab(buildGeneral(), L::string(u"explorer.properties.tab.general"_qs));
    m_tabs->addTab(buildDetails(), L::string(u"explorer.properties.details"_qs));
    m_tabs->addTab(buildCustomize(), L::string(u"explorer.properties.customize"_qs));
    m_tabs->setCurrentIndex(int(PropertiesTab::general));
    layout->addWidget(m_tabs);
    setMinimumWidth(440);
    m_picker = new FolderIconPicker(m_model, this);
    refreshDetails();
    connect(&m_model, &PropertiesModel::changed, this, [this](PropertiesModel::Field field) {
        if (field == PropertiesModel::Field::showsIconPicker)
            showPicker(m_model.showsIconPicker());
        else if (field == PropertiesModel::Field::details || field == PropertiesModel::Field::detailsLoaded
                 || field == PropertiesModel::Field::detailsFailure)
            refreshDetails();
        else
            refresh();
    });
    refresh();
}

QSize PropertiesView::sizeHint() const
{
    // The layout's hint does not count the view's own minimum width.
    return QWidget::sizeHint().expandedTo(minimumSize());
}

PropertiesView::ValueRow PropertiesView::addValueRow(QVBoxLayout* layout, const QString& key, const QString& name,
                                                     bool wraps)
{
    auto* row = new QWidget;
    row->setObjectName(u"explorer.properties.row."_qs + name);
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(8);
    rowLayout->addWidget(propertiesCaption(key, row));
    auto* value = propertiesNamed(new QLabel(row), u"explorer.properties.value."_qs + name, L::string(key));
    value->setFont(propertiesSmallFont(value));
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Short values (a date, a size, a kind) stay on one line and so count whole in the window's width.
    value->setWordWrap(wraps);
    value->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    rowLayout->addWidget(value, 1);
    layout->addWidget(row);
    return {row, value};
}

QWidget* PropertiesView::buildGeneral()
{
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(10);
    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    m_icon =
        propertiesNamed(new QLabel(content), u"explorer.properties.icon"_qs, L::string(u"explorer.properties.icon"_qs));
    m_icon->setFixedSize(kPropertiesIconSide, kPropertiesIconSide);
    m_name = propertiesNamed(new QLabel(content), u"explorer.properties.name"_qs,
                             L::string(u"explorer.properties.nameLabel"_qs));
    QFont headline = m_name->font();
    headline.setBold(true);
    m_name->setFont(headline);
    m_name->setWordWrap(true);
    m_name->setTextInteractionFlags(Qt::TextSelectableByMouse);
    header->addWidget(m_icon);
    header->addWidget(m_name, 1);
    layout->addLayout(header);
    auto* divider = new QFrame(content);
    divider->setObjectName(QStringLiteral("explorer.properties.divider"));
    divider->setFrameShape(QFrame::HLine);
    layout->addWidget(divider);
    m_failure = propertiesNamed(new QLabel(content), u"explorer.properties.failure"_qs,
                                L::string(u"explorer.properties.failureLabel"_qs));
    m_failure->setWordWrap(true);
    m_failure->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(m_failure);
    static const char* const kRows[][2] = {
        {"explorer.properties.kind", "kind"},         {"explorer.properties.size", "size"},
        {"explorer.properties.contains", "contains"}, {"explorer.properties.location", "location"},
        {"explorer.properties.created", "created"},   {"explorer.properties.modified", "modified"},
        {"explorer.properties.accessed", "accessed"}, {"explorer.properties.permissions", "permissions"},
        {"explorer.properties.owner", "owner"},       {"explorer.properties.group", "group"},
        {"explorer.properties.tags", "tags"},
    };
    for (const auto& row : kRows) {
        const QString name = QString::fromLatin1(row[1]);
        // A path or a list of tags may be long; it wraps within the width the other rows set.
        m_rows.append(addValueRow(layout, QString::fromLatin1(row[0]), name, name == u"location" || name == u"tags"));
    }

    m_defaultAppRow = new QWidget(content);
    m_defaultAppRow->setObjectName(QStringLiteral("explorer.properties.row.defaultApp"));
    auto* appLayout = new QHBoxLayout(m_defaultAppRow);
    appLayout->setContentsMargins(0, 0, 0, 0);
    appLayout->setSpacing(8);
    appLayout->addWidget(propertiesCaption(u"explorer.properties.defaultApp"_qs, m_defaultAppRow));
    m_defaultApp = propertiesNamed(new QLabel(m_defaultAppRow), u"explorer.properties.value.defaultApp"_qs,
                                   L::string(u"explorer.properties.defaultApp"_qs));
    m_defaultApp->setFont(propertiesSmallFont(m_defaultApp));
    m_defaultApp->setTextInteractionFlags(Qt::TextSelectableByMouse);
    appLayout->addWidget(m_defaultApp, 1);
    m_changeApp = propertiesNamed(new QPushButton(L::string(u"explorer.properties.changeApp"_qs), m_defaultAppRow),
                                  u"explorer.properties.changeApp"_qs, L::string(u"explorer.properties.changeApp"_qs));
    connect(m_changeApp, &QPushButton::clicked, this, [this] {
        if (m_model.onChangeDefaultApp)
            m_model.onChangeDefaultApp();
    });
    appLayout->addWidget(m_changeApp);
    layout->addWidget(m_defaultAppRow);

    m_attributesRow = new QWidget(content);
    m_attributesRow->setObjectName(QStringLiteral("explorer.properties.row.attributes"));
    auto* attributes = new QHBoxLayout(m_attributesRow);
    attributes->setContentsMargins(0, 0, 0, 0);
    attributes->setSpacing(12);
    attributes->addWidget(propertiesCaption(u"explorer.properties.attributes"_qs, m_attributesRow));
    m_readOnly = propertiesNamed(new QCheckBox(L::string(u"explorer.properties.readOnly"_qs), m_attributesRow),
                                 u"explorer.properties.readOnly"_qs, L::string(u"explorer.properties.readOnly"_qs));
    m_hidden = propertiesNamed(new QCheckBox(L::string(u"explorer.properties.hidden"_qs), m_attributesRow),
                               u"explorer.properties.hidden"_qs, L::string(u"explorer.properties.hidden"_qs));
    for (QCheckBox* box : {m_readOnly, m_hidden})
        box->setFont(propertiesSmallFont(box));
    // The box shows the new state at once; the model then holds whatever the change leaves on disk.
    connect(m_readOnly, &QCheckBox::clicked, this, [this](bool checked) {
        m_model.setLocked(checked);
        if (m_model.onSetLocked)
            m_model.onSetLocked(checked);
    });
    connect(m_hidden, &QCheckBox::clicked, this, [this](bool checked) {
        m_model.setHidden(checked);
        if (m_model.onSetHidden)
            m_model.onSetHidden(checked);
    });
    attributes->addWidget(m_readOnly);
    attributes->addWidget(m_hidden);
    attributes->addStretch(1);
    layout->addWidget(m_attributesRow);
    layout->addStretch(1);
    return propertiesScrolled(content, u"explorer.properties.tab.general"_qs);
}

QWidget* PropertiesView::buildDetails()
{
    auto* content = new QWidget;
    m_detailsLayout = new QVBoxLayout(content);
    m_detailsLayout->setContentsMargins(16, 16, 16, 16);
    m_detailsLayout->setSpacing(10);
    m_noDetails = propertiesNamed(new QLabel(L::string(u"explorer.properties.noDetails"_qs), content),
                                  u"explorer.properties.noDetails"_qs, L::string(u"explorer.properties.noDetails"_qs));
    m_noDetails->setFont(propertiesSmallFont(m_noDetails));
    m_noDetails->setForegroundRole(QPalette::PlaceholderText);
    m_detailsLayout->addWidget(m_noDetails);
    m_detailsFailure = propertiesNamed(new QLabel(content), u"explorer.properties.detailsFailure"_qs,
                                       L::string(u"explorer.properties.detailsFailure"_qs));
    m_detailsFailure->setFont(propertiesSmallFont(m_detailsFailure));
    m_detailsFailure->setWordWrap(true);
    m_detailsFailure->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_detailsLayout->addWidget(m_detailsFailure);
    m_detailsLayout->addStretch(1);
    return propertiesScrolled(content, u"explorer.properties.tab.details"_qs);
}

QWidget* PropertiesView::buildCustomize()
{
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(10);

    auto* templateRow = new QHBoxLayout;
    templateRow->setSpacing(8);
    templateRow->addWidget(propertiesCaption(u"explorer.properties.optimizeFor"_qs, content));
    m_templatePicker = propertiesNamed(new QComboBox(content), u"explorer.properties.templatePicker"_qs,
                                       L::string(u"explorer.properties.optimizeFor"_qs));
    m_templatePicker->addItem(QString());
    for (const auto& entry : EnumTraits<explorer::FolderTemplate>::entries)
        m_templatePicker->addItem(L::string(explorer::titleKey(entry.value)), int(entry.value));
    connect(m_templatePicker, &QComboBox::activated, this, [this](int index) {
        // The picker keeps showing the recorded template until the model says otherwise.
        const QVariant data = m_templatePicker->itemData(index);
        const std::optional<explorer::FolderTemplate> chosen =
            data.isValid() ? std::optional(explorer::FolderTemplate(data.toInt())) : std::nullopt;
        refreshCustomize();
        if (m_model.onSelectTemplate)
            m_model.onSelectTemplate(chosen);
    });
    templateRow->addWidget(m_templatePicker, 1);
    layout->addLayout(templateRow);

    auto* subfolderRow = new QHBoxLayout;
    subfolderRow->setSpacing(8);
    subfolderRow->addWidget(propertiesCaption({}, content));
    m_applyToSubfolders = propertiesNamed(
        new QCheckBox(L::string(u"explorer.properties.applyToSubfolders"_qs), content),
        u"explorer.properties.applyToSubfolders"_qs, L::string(u"explorer.properties.applyToSubfolders"_qs));
    m_applyToSubfolders->setFont(propertiesSmallFont(m_applyToSubfolders));
    connect(m_applyToSubfolders, &QCheckBox::clicked, this, [this](bool checked) {
        m_applyToSubfolders->setChecked(m_model.appliesToSubfolders());
        if (m_model.onApplyToSubfolders)
            m_model.onApplyToSubfolders(checked);
    });
    m_restoreDefault =
        propertiesNamed(new QPushButton(L::string(u"explorer.properties.restoreDefault"_qs), content),
                        u"explorer.properties.restoreDefault"_qs, L::string(u"explorer.properties.restoreDefault"_qs));
    connect(m_restoreDefault, &QPushButton::clicked, this, [this] {
        if (m_model.onSelectTemplate)
            m_model.onSelectTemplate(std::nullopt);
    });
    subfolderRow->addWidget(m_applyToSubfolders);
    subfolderRow->addStretch(1);
    subfolderRow->addWidget(m_restoreDefault);
    layout->addLayout(subfolderRow);

    m_walkRow = new QWidget(content);
    m_walkRow->setObjectName(QStringLiteral("explorer.properties.walkRow"));
    auto* walk = new QHBoxLayout(m_walkRow);
    walk->setContentsMargins(0, 0, 0, 0);
    walk->setSpacing(8);
    walk->addWidget(propertiesCaption({}, m_walkRow));
    m_spinner = propertiesNamed(new QProgressBar(m_walkRow), u"explorer.properties.walkSpinner"_qs,
                                L::string(u"explorer.properties.applyToSubfolders"_qs));
    m_spinner->setRange(0, 0);
    m_spinner->setTextVisible(false);
    m_spinner->setFixedWidth(48);
    m_walkText = propertiesNamed(new QLabel(m_walkRow), u"explorer.properties.walkProgress"_qs,
                                 L::string(u"explorer.properties.applyToSubfolders"_qs));
    m_walkText->setFont(propertiesSmallFont(m_walkText));
    m_cancelWalk = propertiesNamed(new QPushButton(L::string(u"explorer.dialog.cancel"_qs), m_walkRow),
                                   u"explorer.properties.cancelWalk"_qs, L::string(u"explorer.dialog.cancel"_qs));
    connect(m_cancelWalk, &QPushButton::clicked, this, [this] {
        if (m_model.onCancelSubfolders)
            m_model.onCancelSubfolders();
    });
    walk->addWidget(m_spinner);
    walk->addWidget(m_walkText);
    walk->addStretch(1);
    walk->addWidget(m_cancelWalk);
    layout->addWidget(m_walkRow);

    m_reportRow = new QWidget(content);
    m_reportRow->setObjectName(QStringLiteral("explorer.properties.reportRow"));
    auto* report = new QHBoxLayout(m_reportRow);
    report->setContentsMargins(0, 0, 0, 0);
    report->setSpacing(8);
    report->addWidget(propertiesCaption({}, m_reportRow));
    m_report = propertiesNamed(new QLabel(m_reportRow), u"explorer.properties.walkReport"_qs,
                               L::string(u"explorer.properties.applyToSubfolders"_qs));
    m_report->setFont(propertiesSmallFont(m_report));
    m_report->setWordWrap(true);
    report->addWidget(m_report, 1);
    layout->addWidget(m_reportRow);

    auto* note = propertiesNamed(new QLabel(L::string(u"explorer.properties.templateNotInFinder"_qs), content),
                                 u"explorer.properties.templateNote"_qs,
                                 L::string(u"explorer.properties.templateNotInFinder"_qs));
    note->setFont(propertiesSmallFont(note));
    note->setWordWrap(true);
    note->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(note);
    auto* divider = new QFrame(content);
    divider->setFrameShape(QFrame::HLine);
    layout->addWidget(divider);

    m_iconRow = new QWidget(content);
    m_iconRow->setObjectName(QStringLiteral("explorer.properties.row.icon"));
    auto* icon = new QHBoxLayout(m_iconRow);
    icon->setContentsMargins(0, 0, 0, 0);
    icon->setSpacing(8);
    icon->addWidget(propertiesCaption(u"explorer.properties.icon"_qs, m_iconRow));
    m_changeIcon =
        propertiesNamed(new QPushButton(L::string(u"explorer.properties.changeIcon"_qs), m_iconRow),
                        u"explorer.properties.changeIcon"_qs, L::string(u"explorer.properties.changeIcon"_qs));
    connect(m_changeIcon, &QPushButton::clicked, this, [this] { m_model.setShowsIconPicker(true); });
    icon->addWidget(m_changeIcon);
    icon->addStretch(1);
    layout->addWidget(m_iconRow);
    layout->addStretch(1);
    return propertiesScrolled(content, u"explorer.properties.tab.customize"_qs);
}

QString PropertiesView::noTemplateTitle(const PropertiesModel& model)
{
    const auto& inherited = model.inheritedTemplate();
    if (!inherited)
        return L::string(u"explorer.properties.templateDefault"_qs);
    const QString origin = QFileInfo(inherited->origin).fileName();
    return L::string(u"explorer.properties.templateInherited"_qs)
        .arg(origin.isEmpty() ? inherited->origin : origin, L::string(explorer::titleKey(inherited->folderTemplate)));
}

void PropertiesView::refresh()
{
    m_icon->setVisible(!m_model.icon().isNull());
    if (!m_model.icon().isNull())
        m_icon->setPixmap(m_model.icon().pixmap(kPropertiesIconSide, kPropertiesIconSide));
    m_name->setText(m_model.name());
    m_failure->setVisible(m_model.failure().has_value());
    m_failure->setText(m_model.failure().value_or(QString()));
    const QString measuring = m_model.isMeasuring() ? kPropertiesEllipsis : QString();
    const QString values[] = {
        m_model.kind(),
        m_model.sizeText() + measuring,
        m_model.containsText() + measuring,
        m_model.location(),
        m_model.created(),
        m_model.modified(),
        m_model.accessed(),
        m_model.permissions(),
        m_model.owner(),
        m_model.group(),
        m_model.tags().join(u", "),
    };
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        m_rows[i].value->setText(values[i]);
        // Named as its caption, the value is what assistive technologies read after it.
        m_rows[i].value->setAccessibleDescription(values[i]);
        m_rows[i].row->setVisible(!values[i].isEmpty());
    }
    m_defaultAppRow->setVisible(!m_model.defaultApp().isEmpty() || m_model.canChangeDefaultApp());
    m_defaultApp->setText(m_model.defaultApp());
    m_changeApp->setVisible(m_model.canChangeDefaultApp());
    m_attributesRow->setVisible(m_model.flagsLoaded());
    m_readOnly->setChecked(m_model.isLocked());
    m_hidden->setChecked(m_model.isHidden());
    m_tabs->setTabVisible(int(PropertiesTab::details), m_model.showsDetailsTab());
    m_tabs->setTabVisible(int(PropertiesTab::customize), m_model.canCustomize());
    refreshCustomize();
}

void PropertiesView::refreshDetails()
{
    qDeleteAll(m_detailRows);
    m_detailRows.clear();
    int at = 0;
    for (qsizetype i = 0; i < m_model.details().size(); ++i) {
        const explorer::MetadataLine& line = m_model.details()[i];
        if (line.value.isEmpty())
            continue;
        auto* row = new QWidget;
        row->setObjectName(u"explorer.properties.detail."_qs + QString::number(i));
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(8);
        layout->addWidget(propertiesCaption(line.labelKey, row));
        auto* value =
            propertiesNamed(new QLabel(line.value, row), u"explorer.properties.detailValue."_qs + QString::number(i),
                            L::string(line.labelKey));
        value->setFont(propertiesSmallFont(value));
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        value->setWordWrap(true);
        layout->addWidget(value, 1);
        m_detailsLayout->insertWidget(at++, row);
        m_detailRows.append(row);
    }
    const std::optional<QString>& failure = m_model.detailsFailure();
    m_detailsFailure->setVisible(failure.has_value());
    m_detailsFailure->setText(failure.value_or(QString()));
    m_noDetails->setVisible(m_model.details().isEmpty() && m_model.detailsLoaded() && !failure);
}

void PropertiesView::refreshCustomize()
{
    m_templatePicker->setItemText(0, noTemplateTitle(m_model));
    const auto own = m_model.ownTemplate();
    m_templatePicker->setCurrentIndex(own ? m_templatePicker->findData(int(*own)) : 0);
    m_applyToSubfolders->setChecked(m_model.appliesToSubfolders());
    m_applyToSubfolders->setEnabled(!m_model.isApplyingToSubfolders());
    m_restoreDefault->setEnabled(own.has_value() && !m_model.isApplyingToSubfolders());
    m_walkRow->setVisible(m_model.isApplyingToSubfolders());
    m_walkText->setText(L::string(u"explorer.properties.applyingToSubfolders"_qs).arg(m_model.subfolderProgress()));
    m_reportRow->setVisible(!m_model.isApplyingToSubfolders() && !m_model.subfolderReport().isEmpty());
    m_report->setText(m_model.subfolderReport());
    m_iconRow->setVisible(m_model.canChangeIcon() && m_model.canCustomize());
}

void PropertiesView::showPicker(bool shown)
{
    if (!shown) {
        m_picker->hide();
        return;
    }
    if (!m_changeIcon->isVisible()) {
        m_model.setShowsIconPicker(false);
        return;
    }
    m_picker->adjustSize();
    m_picker->move(m_changeIcon->mapToGlobal(QPoint(0, m_changeIcon->height())));
    m_picker->show();
}

}  // namespace qv::explorerapp

#include "moc_PropertiesView.cpp"
