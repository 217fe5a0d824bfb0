#include "ExplorerApp/PathBarView.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QToolButton>

#include "ExplorerApp/PathField.h"
#include "ExplorerCore/DisplayName.h"
#include "ExplorerCore/FilePath.h"
#include "ExplorerCore/StandardFolderName.h"
#include "Platform/FileNameCodec.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCoreUI/RerurToolTip.h"

namespace qv::explorerapp {

namespace {

constexpr int kPathBarHeight = 28;
constexpr int kPathBarInset = 8;
constexpr int kCrumbSpacing = 2;
constexpr int kFileCrumbWidth = 200;

// Shared by every window; touched on the window's thread only.
QHash<QString, QString>& titleCache()
{
    static QHash<QString, QString> cache;
    return cache;
}

QFont pathBarFont(const QWidget* w)
{
    QFont f = w->font();
    f.setPointSizeF(std::max(1.0, f.pointSizeF() - 1));
    return f;
}

}  // namespace

PathBarView::PathBarView(std::shared_ptr<const explorer::FileSystemService> fs, QString machineName, QString machineURL,
                         QString home, std::optional<QString> trash, QWidget* parent)
    : QWidget(parent), m_fs(std::move(fs)), m_machineName(std::move(machineName)), m_machineURL(std::move(machineURL)),
      m_home(std::move(home)), m_trash(std::move(trash)), m_beep([] { QApplication::beep(); })
{
    setObjectName(QStringLiteral("explorer.pathBar"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    resize(600, kPathBarHeight);

    m_row = new QWidget(this);
    m_row->setObjectName(QStringLiteral("explorer.pathBar.crumbs"));
    m_rowLayout = new QHBoxLayout(m_row);
    m_rowLayout->setContentsMargins(0, 0, 0, 0);
    m_rowLayout->setSpacing(kCrumbSpacing);
    m_rowLayout->setAlignment(Qt::AlignVCenter);

    m_overflow = new QToolButton(this);
    m_overflow->setObjectName(QStringLiteral("explorer.pathBar.overflow"));
    m_overflow->setText(QStringLiteral("…"));
    m_overflow->setAutoRaise(true);
    m_overflow->setFont(pathBarFont(this));
    m_overflow->hide();
    connect(m_overflow, &QToolButton::clicked, this, &PathBarView::showOverflow);

    m_field = new PathField(m_fs, m_current, m_home, this);
    m_field->setObjectName(QStringLiteral("explorer.pathBar.field"));
    m_field->setFont(pathBarFont(this));
    m_field->setMinimumWidth(0);
    m_field->setCompleter(nullptr);
    m_field->hide();
    m_field->installEventFilter(this);
    applyTexts();
}

PathBarView::~PathBarView() = default;

QSize PathBarView::sizeHint() const
{
    return {600, kPathBarHeight};
}

QSize PathBarView::minimumSizeHint() const
{
    return {0, kPathBarHeight};
}

void PathBarView::applyTexts()
{
    setRerurToolTip(m_overflow, L::text("explorer.pathBar.overflow"));
    m_overflow->setAccessibleName(L::text("explorer.pathBar.overflow"));
    m_field->setPlaceholderText(L::text("explorer.pathBar.placeholder"));
    m_field->setAccessibleName(L::text("explorer.pathBar.accessibility"));
    setAccessibleName(L::text("explorer.pathBar.accessibility"));
}

void PathBarView::show(const QString& folder)
{
    if (folder != m_current)
        m_selectedFile.reset();
    m_current = folder;
    recomputeCrumbs();
    if (m_isEditing)
        endEditing(false);
}

void PathBarView::updateSelectedFile(const std::optional<explorer::FileEntry>& entry)
{
    if (entry == m_selectedFile)
        return;
    m_selectedFile = entry;
    recomputeCrumbs();
}

void PathBarView::applyMachineName(const QString& machineName)
{
    m_machineName = machineName;
    applyTexts();
    const auto selected = m_selectedFile;
    show(m_current);
    updateSelectedFile(selected);
}

void PathBarView::applyMountRoots(const QList<explorer::PathBar::MountRoot>& roots)
{
    m_mountRoots = roots;
    recomputeCrumbs();
}

QString PathBarView::localizedTitle(const QString& folder, const std::optional<QString>& trash)
{
    if (auto title = explorer::StandardFolderName::trashTitle(folder, trash))
        return *title;
    const QString key = explorer::FilePath::standardized(folder);
    auto& cache = titleCache();
    if (const auto found = cache.constFind(key); found != cache.constEnd())
        return *found;
    if (cache.size() >= titleCacheLimit)
        cache.clear();
    QString title = explorer::StandardFolderName::override(key, explorer::StandardFolderName::currentDesktop(),
                                                           std::nullopt, explorer::StandardFolderName::currentMovies())
                        .value_or(QString());
    if (title.isEmpty()) {
        const qsizetype slash = key.lastIndexOf(u'/');
        const QString name = key.mid(slash + 1);
        title = FileNameCodec::displayed(name.isEmpty() ? key : name);
    }
    cache.insert(key, title);
    return title;
}

qsizetype PathBarView::titleCacheSize()
{
    return titleCache().size();
}

void PathBarView::recomputeCrumbs()
{
    const std::optional<QString> trash = m_trash;
    // The trash reads as the place the user opened: its storage folders ("share", "Trash", "files") are no places
    // of theirs, so the trash is a root of its own, right after the machine.
    QList<explorer::PathBar::MountRoot> roots;
    if (trash)
        roots.append({explorer::FilePath::standardized(*trash), localizedTitle(*trash, trash)});
    roots.append(m_mountRoots);
    m_crumbs = explorer::PathBar::crumbs(
        m_current, m_machineName, m_home, m_selectedFile,
        [trash](const QString& folder) -> std::optional<QString> { return localizedTitle(folder, trash); }, roots,
        m_machineURL);
    rebuildRow();
    compress();
}

void PathBarView::rebuildRow()
{
    while (QLayoutItem* item = m_rowLayout->takeAt(0)) {
        if (QWidget* w = item->widget(); w && w != m_overflow) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    m_overflow->setParent(this);
    m_overflow->hide();
    m_pairs.clear();
    m_hiddenCount = 0;
    const QFont font = pathBarFont(this);
    for (int i = 0; i < m_crumbs.size(); ++i) {
        const explorer::PathCrumb& crumb = m_crumbs[i];
        Pair pair;
        if (i >= 1) {
            pair.separator = new QLabel(QStringLiteral("›"), m_row);
            pair.separator->setFont(font);
            pair.separator->setForegroundRole(QPalette::PlaceholderText);
            pair.separator->setObjectName(QStringLiteral("explorer.pathBar.separator.%1").arg(i));
            pair.separator->setAccessibleName(QStringLiteral("›"));
            m_rowLayout->addWidget(pair.separator);
        }
        if (crumb.isFile) {
            auto* label = new QLabel(m_row);
            label->setFont(font);
            // A name is text, never markup to draw.
            label->setTextFormat(Qt::PlainText);
            label->setText(QFontMetrics(font).elidedText(explorer::DisplayName::onOneLine(crumb.title), Qt::ElideMiddle,
                                                         kFileCrumbWidth));
            label->setMaximumWidth(kFileCrumbWidth);
            label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
            label->setObjectName(QStringLiteral("explorer.pathBar.crumb.%1").arg(i));
            label->setAccessibleName(L::text("explorer.pathBar.selectedFile").arg(crumb.title));
            pair.crumb = label;
        } else {
            auto* button = new QToolButton(m_row);
            button->setText(explorer::DisplayName::onOneLine(crumb.title).replace(u'&', QStringLiteral("&&")));
            button->setAutoRaise(true);
            button->setFont(font);
            button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
            button->setObjectName(QStringLiteral("explorer.pathBar.crumb.%1").arg(i));
            button->setAccessibleName(crumb.title);
            connect(button, &QToolButton::clicked, this, [this, i] { goToCrumb(i); });
            pair.crumb = button;
        }
        m_rowLayout->addWidget(pair.crumb);
        // Shown now: a layout would only show it from the event loop, after the fitting pass.
        pair.crumb->setVisible(true);
        if (pair.separator)
            pair.separator->setVisible(true);
        m_pairs.append(pair);
    }
    if (m_pairs.size() >= 2) {
        m_overflow->setParent(m_row);
        m_rowLayout->insertWidget(1, m_overflow);
        m_overflow->hide();
    }
}

int PathBarView::widthHiding(int n) const
{
    int width = 0;
    int views = 0;
    for (int i = 0; i < m_pairs.size(); ++i) {
        if (i != 0 && i <= n)
            continue;
        const Pair& p = m_pairs[i];
        int crumb = p.crumb->sizeHint().width();
        if (i == m_pairs.size() - 1 && m_crumbs.value(i).isFile)
            crumb = std::min(crumb, kFileCrumbWidth);
        width += crumb;
        ++views;
        if (p.separator) {
            width += p.separator->sizeHint().width();
            ++views;
        }
    }
    if (n >= 1) {
        width += m_overflow->sizeHint().width();
        ++views;
    }
    return width + kCrumbSpacing * std::max(0, views - 1);
}

void PathBarView::compress()
{
    if (!m_isEditing && !m_isCompressing && m_pairs.size() >= 2) {
        m_isCompressing = true;
        const int room = width() - 2 * kPathBarInset;
        const int most = int(m_pairs.size()) - (m_crumbs.last().isFile ? 3 : 2);
        int n = 0;
        if (most >= 1)
            while (n < most && widthHiding(n) > room)
                ++n;
        for (int i = 1; i < m_pairs.size(); ++i) {
            const bool hide = i <= n;
            if (m_pairs[i].crumb->isHidden() != hide)
                m_pairs[i].crumb->setHidden(hide);
            if (m_pairs[i].separator && m_pairs[i].separator->isHidden() != hide)
                m_pairs[i].separator->setHidden(hide);
        }
        if (m_overflow->isHidden() != (n < 1))
            m_overflow->setHidden(n < 1);
        m_hiddenCount = n;
        m_isCompressing = false;
    }
    m_rowLayout->activate();
    const int rowWidth = std::min(m_row->sizeHint().width(), std::max(0, width() - 2 * kPathBarInset));
    const int rowHeight = std::min(m_row->sizeHint().height(), height());
    m_row->setGeometry(kPathBarInset, (height() - rowHeight) / 2, rowWidth, rowHeight);
    const int fieldHeight = std::min(m_field->sizeHint().height(), height());
    m_field->setGeometry(kPathBarInset, (height() - fieldHeight) / 2, std::max(0, width() - 2 * kPathBarInset),
                         fieldHeight);
}

QList<int> PathBarView::hiddenCrumbs() const
{
    QList<int> hidden;
    for (int i = 1; i <= m_hiddenCount && i < m_pairs.size(); ++i)
        hidden.append(i);
    return hidden;
}

QList<QWidget*> PathBarView::crumbViews() const
{
    QList<QWidget*> views;
    for (const Pair& p : m_pairs)
        views.append(p.crumb);
    return views;
}

void PathBarView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    compress();
}

void PathBarView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        compress();
}

void PathBarView::mousePressEvent(QMouseEvent* event)
{
    if (!m_isEditing && event->button() == Qt::LeftButton && event->position().x() > m_row->geometry().right()) {
        beginEditing();
        return;
    }
    QWidget::mousePressEvent(event);
}

void PathBarView::goToCrumb(int index)
{
    if (index >= 0 && index < m_crumbs.size())
        Q_EMIT navigateRequested(m_crumbs[index].url);
}

QMenu* PathBarView::overflowMenu()
{
    const QList<int> hidden = hiddenCrumbs();
    if (hidden.isEmpty())
        return nullptr;
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("explorer.pathBar.overflowMenu"));
    menu->setAccessibleName(L::text("explorer.pathBar.overflow"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const int i : hidden) {
        QAction* item =
            menu->addAction(explorer::DisplayName::onOneLine(m_crumbs[i].title).replace(u'&', QStringLiteral("&&")));
        item->setObjectName(QStringLiteral("explorer.pathBar.overflow.%1").arg(i));
        connect(item, &QAction::triggered, this, [this, i] { goToCrumb(i); });
    }
    return menu;
}

void PathBarView::showOverflow()
{
    if (QMenu* menu = overflowMenu())
        menu->popup(m_overflow->mapToGlobal(QPoint(0, m_overflow->height())));
}

}  // namespace qv::explorerapp

#include "moc_PathBarView.cpp"
