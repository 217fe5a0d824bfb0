#include "QuorvelleCoreUI/SuiteFileDialog.h"

#include <algorithm>

#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHash>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QListView>
#include <QLocale>
#include <QMimeDatabase>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QSplitter>
#include <QStyle>
#include <QTreeView>

#include "QuorvelleCore/Foundation/ByteCount.h"
#include "QuorvelleCore/Foundation/L.h"

namespace qv::ui {
namespace {

// Qt's file model asks a file's kind once, on its own thread, and keeps the text in the language of that moment.
// This provider answers as Qt's does and remembers what each answer was made from (a MIME type, or one of Qt's
// words), so that a list can say the same kind again in another language without reading the file again.
class SuiteFileKinds final : public QFileIconProvider {
public:
    // One for the process, never destroyed: a dialog's model may still ask from its thread as the program ends.
    static SuiteFileKinds& shared()
    {
        static auto* kinds = new SuiteFileKinds;
        return *kinds;
    }

    QString type(const QFileInfo& info) const override
    {
        Source source;
        if (info.absoluteFilePath() == QLatin1String("/")) {
            source = {QStringLiteral("Drive"), true};
        } else if (info.isFile()) {
            const QMimeType mime = m_mimes.mimeTypeForFile(info);
            source = {mime.name(), false};
        } else if (info.isDir()) {
            source = {QStringLiteral("Folder"), true};
        } else if (info.isSymLink()) {
            source = {QStringLiteral("Shortcut"), true};
        } else {
            source = {QStringLiteral("Unknown"), true};
        }
        const QString shown = said(source);
        const QMutexLocker lock(&m_mutex);
        m_sources.insert(shown, source);
        return shown;
    }

    /// `shown`, a kind this provider gave, said in the language of now; `shown` itself when it gave none such.
    QString now(const QString& shown) const
    {
        Source source;
        {
            const QMutexLocker lock(&m_mutex);
            const auto found = m_sources.constFind(shown);
            if (found == m_sources.constEnd())
                return shown;
            source = *found;
        }
        return said(source);
    }

private:
    struct Source {
        QString name;
        bool qtWord = false;
    };

    QString said(const Source& source) const
    {
        if (source.qtWord)
            return QCoreApplication::translate("QAbstractFileIconProvider", source.name.toLatin1().constData());
        const QMimeType mime = m_mimes.mimeTypeForName(source.name);
        return mime.comment().isEmpty() ? mime.name() : mime.comment();
    }

    QMimeDatabase m_mimes;
    mutable QMutex m_mutex;
    mutable QHash<QString, Source> m_sources;
};

// The size, kind and date columns rewritten in the suite's locale; every other column and role as the file model
// gives it. The dialog tells it of each language change (`relocale`).
class SuiteLocaleColumns final : public QIdentityProxyModel {
public:
    explicit SuiteLocaleColumns(QObject* parent) : QIdentityProxyModel(parent) {}

    QVariant data(const QModelIndex& index, int role) const override
    {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (role != Qt::DisplayRole || !files || !index.isValid())
            return QIdentityProxyModel::data(index, role);
        const QModelIndex source = mapToSource(index);
        switch (index.column()) {
        case kSizeColumn:
            // A folder's size is left blank, as the model leaves it.
            if (files->isDir(source))
                return QIdentityProxyModel::data(index, role);
            return fileSizeText(files->size(source), m_locale);
        case kKindColumn:
            return kind(QIdentityProxyModel::data(index, role).toString());
        case kDateColumn:
            return m_locale.toString(files->lastModified(source), QLocale::ShortFormat);
        default:
            return QIdentityProxyModel::data(index, role);
        }
    }

    /// Takes the suite's locale of now and has the views draw every row and title again.
    void relocale()
    {
        m_locale = L::locale();
        m_kinds.clear();
        Q_EMIT layoutAboutToBeChanged();
        Q_EMIT layoutChanged();
        if (const int columns = columnCount(); columns > 0)
            Q_EMIT headerDataChanged(Qt::Horizontal, 0, columns - 1);
    }

private:
    QString kind(const QString& shown) const
    {
        const auto found = m_kinds.constFind(shown);
        if (found != m_kinds.constEnd())
            return *found;
        const QString now = SuiteFileKinds::shared().now(shown);
        m_kinds.insert(shown, now);
        return now;
    }

    QLocale m_locale = L::locale();
    // The kinds said in the locale above, by the text the model holds.
    mutable QHash<QString, QString> m_kinds;
    // QFileSystemModel's columns: name, size, kind, date modified.
    static constexpr int kSizeColumn = 1;
    static constexpr int kKindColumn = 2;
    static constexpr int kDateColumn = 3;
};

// The label Qt gives a MIME type's filter: the type's comment in the default locale's language and its patterns.
QString mimeFilterLabel(const QString& name)
{
    const QMimeType mime = QMimeDatabase().mimeTypeForName(name);
    if (!mime.isValid())
        return {};
    if (mime.isDefault())
        return QFileDialog::tr("All files (*)");
    return mime.comment() + QStringLiteral(" (") + mime.globPatterns().join(u' ') + u')';
}

// Hears the dialog's language changes; the caller's texts are said after the dialog's own.
class SuiteDialogLanguage final : public QObject {
public:
    SuiteDialogLanguage(QFileDialog& dialog, SuiteLocaleColumns* columns)
        : QObject(&dialog), m_dialog(dialog), m_columns(columns)
    {
        setObjectName(kName);
        dialog.installEventFilter(this);
    }

    void setTexts(std::function<void(QFileDialog&)> texts)
    {
        m_texts = std::move(texts);
        if (m_texts)
            m_texts(m_dialog);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A window and its parent both pass the change on: the second finds nothing new.
        if (watched == &m_dialog && event->type() == QEvent::LanguageChange && m_language != L::locale().bcp47Name()) {
            m_language = L::locale().bcp47Name();
            if (m_columns)
                m_columns->relocale();
            // Qt's own texts first: a change comes as several events (one for each translator), and at each the
            // dialog's buttons are written anew, over the caller's words. The caller's come after the last.
            if (!m_textsDue) {
                m_textsDue = true;
                QMetaObject::invokeMethod(
                    this,
                    [this] {
                        m_textsDue = false;
                        relabelMimeFilters();
                        if (m_texts)
                            m_texts(m_dialog);
                    },
                    Qt::QueuedConnection);
            }
        }
        return QObject::eventFilter(watched, event);
    }

    static constexpr auto kName = "qv.suiteDialogLanguage";

private:
    // Qt writes the MIME types' filters once, in the language of the moment.
    void relabelMimeFilters()
    {
        const QStringList types = m_dialog.mimeTypeFilters();
        if (types.isEmpty())
            return;
        QStringList labels;
        for (const QString& type : types)
            if (QString label = mimeFilterLabel(type); !label.isEmpty())
                labels.append(std::move(label));
        relabelNameFilters(m_dialog, labels);
    }

    QFileDialog& m_dialog;
    SuiteLocaleColumns* m_columns;
    std::function<void(QFileDialog&)> m_texts;
    bool m_textsDue = false;
    QString m_language = L::locale().bcp47Name();
};

// Qt gives the list's size, kind and date columns the room of short English texts ("128.88 GB", "mp3Folder") and the
// date column what is left: a longer size, kind or date, or one in the other language, shows cut. Each is sized to its
// title and its widest text shown whenever the list or its language changes, and the name takes the rest; the dialog
// grows, never past its screen, when the name would be left too little.
class SuiteListColumns final : public QObject {
public:
    explicit SuiteListColumns(QFileDialog& dialog) : QObject(&dialog), m_dialog(dialog)
    {
        setObjectName(kName);
        // Qt makes its list once the dialog is told not to be the desktop's own, which may come later.
        dialog.installEventFilter(this);
        attach();
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &m_dialog && event->type() == QEvent::Show) {
            attach();
            refit();
        }
        return QObject::eventFilter(watched, event);
    }

    static constexpr auto kName = "qv.suiteListColumns";

private:
    void attach()
    {
        if (m_list)
            return;
        m_list = m_dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
        if (!m_list || !m_list->model())
            return;
        QHeaderView* header = m_list->header();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
        // Rows come and say their size and kind a few at a time, from Qt's thread that reads the folder: one fit
        // for all that came together.
        QAbstractItemModel* model = m_list->model();
        connect(model, &QAbstractItemModel::rowsInserted, this, &SuiteListColumns::refit);
        connect(model, &QAbstractItemModel::rowsRemoved, this, &SuiteListColumns::refit);
        connect(model, &QAbstractItemModel::dataChanged, this, &SuiteListColumns::refit);
        connect(model, &QAbstractItemModel::layoutChanged, this, &SuiteListColumns::refit);
        connect(model, &QAbstractItemModel::modelReset, this, &SuiteListColumns::refit);
        connect(model, &QAbstractItemModel::headerDataChanged, this, &SuiteListColumns::refit);
        connect(&m_dialog, &QFileDialog::directoryEntered, this, &SuiteListColumns::refit);
        if (auto* places = m_dialog.findChild<QListView*>(QStringLiteral("sidebar")); places && places->model()) {
            connect(places->model(), &QAbstractItemModel::rowsInserted, this, &SuiteListColumns::refit);
            connect(places->model(), &QAbstractItemModel::dataChanged, this, &SuiteListColumns::refit);
        }
    }

    // Qt's places beside the list keep the width they were given, which the other language's names of its places
    // ("Computador" for "Computer") do not fit: they are widened to their widest entry, from the list's share.
    void fitPlaces()
    {
        auto* places = m_dialog.findChild<QListView*>(QStringLiteral("sidebar"));
        auto* splitter = m_dialog.findChild<QSplitter*>(QStringLiteral("splitter"));
        if (!places || !places->model() || !places->isVisible() || !splitter || splitter->indexOf(places) != 0)
            return;
        int widest = 0;
        for (int row = 0; row < places->model()->rowCount(places->rootIndex()); ++row)
            widest =
                std::max(widest, places->sizeHintForIndex(places->model()->index(row, 0, places->rootIndex())).width());
        const QScrollBar* bar = places->verticalScrollBar();
        const int needed = widest + 2 * places->frameWidth() + (bar && bar->isVisible() ? bar->width() : 0);
        QList<int> sizes = splitter->sizes();
        if (sizes.size() < 2 || sizes[0] >= needed)
            return;
        // The list keeps at least half of what it had.
        const int grown = std::min(needed - sizes[0], sizes[1] / 2);
        if (grown <= 0)
            return;
        sizes[0] += grown;
        sizes[1] -= grown;
        splitter->setSizes(sizes);
    }

    void refit()
    {
        if (m_due)
            return;
        m_due = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_due = false;
                fit();
            },
            Qt::QueuedConnection);
    }

    void fit()
    {
        if (!m_list || !m_list->model() || !m_dialog.isVisible())
            return;
        fitPlaces();
        const int columns = m_list->model()->columnCount(m_list->rootIndex());
        int others = 0;
        for (int column = 1; column < columns; ++column) {
            if (m_list->isColumnHidden(column))
                continue;
            m_list->resizeColumnToContents(column);
            others += m_list->columnWidth(column);
        }
        // The name keeps room for some twenty characters beside its icon.
        const int icon = m_list->iconSize().isValid()
                             ? m_list->iconSize().width()
                             : m_list->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, m_list);
        const int name = icon + 20 * m_list->fontMetrics().averageCharWidth();
        const int missing = others + name - m_list->viewport()->width();
        if (missing <= 0 || !m_dialog.isWindow() || !m_dialog.screen())
            return;
        const QRect screen = m_dialog.screen()->availableGeometry();
        const QRect frame = m_dialog.frameGeometry();
        const int width = std::min(m_dialog.width() + missing, screen.width() - (frame.width() - m_dialog.width()));
        if (width <= m_dialog.width())
            return;
        m_dialog.resize(width, m_dialog.height());
        // The list shares what the dialog gained with the places beside it: asked again once laid out, until the
        // name has its room or the dialog its screen's width.
        refit();
        // Grown to the right, it is moved back onto its screen.
        const int over = m_dialog.frameGeometry().right() - screen.right();
        if (over > 0)
            m_dialog.move(std::max(screen.left(), m_dialog.x() - over), m_dialog.y());
    }

    QFileDialog& m_dialog;
    QPointer<QTreeView> m_list;
    bool m_due = false;
};

}  // namespace

void relabelNameFilters(QFileDialog& dialog, const QStringList& labels)
{
    // Set anew, the filters would choose the first one and give the typed name its extension.
    auto* box = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    if (!box || box->count() != labels.size())
        return;
    for (int i = 0; i < labels.size(); ++i)
        box->setItemText(i, labels[i]);
}

void followSuiteLocale(QFileDialog& dialog, std::function<void(QFileDialog&)> texts)
{
    auto* language =
        dialog.findChild<SuiteDialogLanguage*>(QLatin1String(SuiteDialogLanguage::kName), Qt::FindDirectChildrenOnly);
    if (!language) {
        // Qt takes the proxy and the provider only into its own dialog's views; a dialog asked twice keeps the
        // ones it has.
        SuiteLocaleColumns* columns = nullptr;
        if (!dialog.proxyModel()) {
            columns = new SuiteLocaleColumns(&dialog);
            dialog.setProxyModel(columns);
            dialog.setIconProvider(&SuiteFileKinds::shared());
        }
        language = new SuiteDialogLanguage(dialog, columns);
        new SuiteListColumns(dialog);
    }
    language->setTexts(std::move(texts));
}

}  // namespace qv::ui
