#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QCoro/QCoroFwd>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "ExplorerCore/FileEntry.h"
#include "ExplorerCore/PathBar.h"
#include "ExplorerCore/PathCrumb.h"

class QHBoxLayout;
class QLabel;
class QMenu;
class QToolButton;

namespace qv::explorer {
class FileSystemService;
}  // namespace qv::explorer

namespace qv::explorerapp {

class PathField;
struct PathCommit;

/// The breadcrumb path bar of an explorer window: the machine, then the folders down to the one shown (or a
/// phone's storage and its folders), and the selected file when it is not a plain folder. Ancestors that do not fit
/// go behind a "…" button, nearest the machine first; the machine, the folder shown and the file always stay.
/// A click right of the crumbs (or `beginEditing`) turns the row into a path field that completes folder names
/// inline; Return goes to the typed path (or says why it cannot), Escape or the keyboard leaving gives the crumbs
/// back. The bar never
/// navigates itself: it asks through `navigateRequested` and is told the folder through `show`.
class PathBarView final : public QWidget {
    Q_OBJECT

public:
    using Beep = std::function<void()>;

    /// `machineURL` is what the machine crumb opens; `trash` titles the trash. Shows nothing until `show`.
    PathBarView(std::shared_ptr<const explorer::FileSystemService> fs, QString machineName, QString machineURL,
                QString home, std::optional<QString> trash, QWidget* parent = nullptr);
    ~PathBarView() override;

    /// Shows a folder; another folder than the one shown drops the selected file. Ends editing without telling.
    void show(const QString& folder);
    /// The listing's single selected item, or none; an equal value changes nothing.
    void updateSelectedFile(const std::optional<explorer::FileEntry>& entry);
    /// A new machine name, and the texts again in the language now chosen.
    void applyMachineName(const QString& machineName);
    /// Storage roots with their own titles (a connected phone's storages).
    void applyMountRoots(const QList<explorer::PathBar::MountRoot>& roots);

    void beginEditing();
    /// Leaves the path field; `notifying` sends `editingEnded`.
    void endEditing(bool notifying);

    QList<explorer::PathCrumb> crumbs() const { return m_crumbs; }
    bool isEditing() const { return m_isEditing; }
    QString folder() const { return m_current; }
    PathField* field() const { return m_field; }
    /// Whether a typed path is being looked up.
    bool isResolving() const { return m_resolvePending; }
    /// The indices of the crumbs moved into the overflow menu, in crumb order.
    QList<int> hiddenCrumbs() const;
    /// The crumb views in crumb order (buttons; the selected file a label).
    QList<QWidget*> crumbViews() const;
    QToolButton* overflowButton() const { return m_overflow; }
    /// The overflow menu as the "…" button pops it up (deleted when closed); none when nothing is hidden.
    QMenu* overflowMenu();
    /// Tests replace the system beep.
    void setBeep(Beep beep) { m_beep = std::move(beep); }

    /// A folder's title: the trash's own (never cached), else a cached one: the desktop's or the videos folder's
    /// own title, or the folder's displayed name. The cache holds `titleCacheLimit` titles and is emptied whole
    /// when a new one would exceed that.
    static QString localizedTitle(const QString& folder, const std::optional<QString>& trash);
    static constexpr qsizetype titleCacheLimit = 512;
    static qsizetype titleCacheSize();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    /// A crumb, an overflow item or a committed path asks to show this folder.
    void navigateRequested(const QString& folder);
    /// A committed path named this item; its folder was asked for just before.
    void openFileRequested(const qv::explorer::FileEntry& entry);
    /// A committed path is not there or may not be opened: the window tells the user `message`, the field keeps the
    /// text for correcting, and nothing navigates.
    void pathRefused(const QString& message);
    /// Editing ended by the user's choice (Escape, the keyboard leaving): the listing takes the keyboard.
    void editingEnded();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void recomputeCrumbs();
    void rebuildRow();
    void compress();
    int widthHiding(int n) const;
    void goToCrumb(int index);
    void showOverflow();
    void applyTexts();
    void commit(const QString& text);
    static QCoro::Task<void> resolve(QPointer<PathBarView> self, QString path, QString typed, quint64 generation);
    void applyCommit(const PathCommit& commit, const QString& typed, quint64 generation);

    struct Pair {
        QLabel* separator = nullptr;
        QWidget* crumb = nullptr;
    };

    std::shared_ptr<const explorer::FileSystemService> m_fs;
    QString m_machineName;
    QString m_machineURL;
    QString m_home;
    std::optional<QString> m_trash;
    QString m_current = QStringLiteral("/");
    QList<explorer::PathBar::MountRoot> m_mountRoots;
    std::optional<explorer::FileEntry> m_selectedFile;
    QList<explorer::PathCrumb> m_crumbs;
    QList<Pair> m_pairs;
    QWidget* m_row = nullptr;
    QHBoxLayout* m_rowLayout = nullptr;
    QToolButton* m_overflow = nullptr;
    PathField* m_field = nullptr;
    Beep m_beep;
    bool m_isEditing = false;
    bool m_isCompressing = false;
    int m_hiddenCount = 0;
    bool m_resolvePending = false;
    quint64 m_resolveGeneration = 0;
};

}  // namespace qv::explorerapp
