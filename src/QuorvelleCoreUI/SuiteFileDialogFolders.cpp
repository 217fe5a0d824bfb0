#include <cerrno>
#include <cstring>
#include <optional>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHash>
#include <QLineEdit>
#include <QMessageBox>
#include <QSet>
#include <QTemporaryDir>
#include <QTreeView>

#include "Platform/FileNameCodec.h"
#include "QuorvelleCore/Foundation/ControlPictures.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCore/Foundation/PosixFiles.h"
#include "QuorvelleCoreUI/SuiteFileDialog.h"

namespace qv::ui {

namespace {

namespace Codec = FileNameCodec;

// A mirror past this many links would keep the window's thread too long (a link costs some 10 µs): the rest stay
// out, as Qt leaves them, those Qt would leave out linked first.
constexpr qsizetype kMirrorBound = 4000;

// Whether Qt's file system classes can name the path: Qt turns bytes that are not UTF-8 into U+FFFD both ways.
bool qtCanName(const QString& path)
{
    return Codec::displayed(path) == path;
}

// The names of the folder's items, "." and ".." left out, those Qt cannot name first; none when the folder cannot
// be read.
std::optional<QList<QByteArray>> itemNames(const QString& folder)
{
    DIR* dir = ::opendir(Codec::encode(folder).constData());
    if (!dir)
        return std::nullopt;
    QList<QByteArray> unnamed;
    QList<QByteArray> named;
    while (const dirent* item = ::readdir(dir)) {
        const QByteArrayView name(item->d_name);
        if (name == "." || name == "..")
            continue;
        (qtCanName(Codec::decode(name)) ? named : unnamed).append(name.toByteArray());
    }
    ::closedir(dir);
    return unnamed + named;
}

// Whether the folder holds an item that Qt's listing leaves out.
bool holdsNamesQtLeavesOut(const QString& folder)
{
    DIR* dir = ::opendir(Codec::encode(folder).constData());
    if (!dir)
        return false;
    bool found = false;
    while (const dirent* item = ::readdir(dir)) {
        if (!qtCanName(Codec::decode(QByteArrayView(item->d_name)))) {
            found = true;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

QString childOf(const QString& folder, const QString& name)
{
    return folder.endsWith(u'/') ? QString(folder + name) : QString(folder + u'/' + name);
}

QString parentOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

QString absoluteClean(const QString& path)
{
    return QDir::cleanPath(QDir::isAbsolutePath(path) ? path : childOf(Codec::workingDirectory(), path));
}

bool isFolder(const QString& path)
{
    struct stat st {};
    return ::stat(Codec::encode(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The real folder the last dialog of the process showed. Qt remembers the path it listed, which for a folder shown
// through a stand-in is gone with the dialog: the next one would open in the working folder.
QString& lastFolder()
{
    static QString folder;
    return folder;
}

}  // namespace

struct SuiteFileDialog::StandIn {
    // The private folder that holds the stand-in; Qt's "up" from the stand-in leads here.
    QString holder;
    // The stand-in, as Qt shows it.
    QString root;
    // The real folder.
    QString folder;
    // A folder of links, one for each item, rather than one link to the folder.
    bool mirror = false;
    // A mirror's items: the name each shows, to the real name.
    QHash<QString, QString> names;
    QSet<QByteArray> linked;

    // Links the items that are not linked yet.
    void refresh()
    {
        if (!mirror)
            return;
        const std::optional<QList<QByteArray>> items = itemNames(folder);
        if (!items)
            return;
        for (const QByteArray& bytes : *items) {
            if (linked.contains(bytes))
                continue;
            if (linked.size() >= kMirrorBound)
                break;
            const QString real = Codec::decode(bytes);
            const QString shows = Codec::displayed(real);
            QString shown = shows;
            for (int n = 2; names.contains(shown); ++n)
                shown = shows + QStringLiteral(" (%1)").arg(n);
            if (::symlink(Codec::encode(childOf(folder, real)).constData(),
                          Codec::encode(childOf(root, shown)).constData())
                != 0)
                continue;
            names.insert(shown, real);
            linked.insert(bytes);
        }
    }
};

SuiteFileDialog::SuiteFileDialog(QWidget* parent, const QString& caption) : QFileDialog(parent, caption)
{
    // The stand-ins live in Qt's own list and fields: the desktop's dialog could not show them.
    setOption(QFileDialog::DontUseNativeDialog);
    connect(this, &QFileDialog::directoryEntered, this, &SuiteFileDialog::entered);
    // Qt writes the folder's path in the look-in box again whenever its file model changes.
    if (auto* box = findChild<QComboBox*>(QStringLiteral("lookInCombo"))) {
        const auto relabel = [this] {
            QMetaObject::invokeMethod(this, &SuiteFileDialog::relabelLookIn, Qt::QueuedConnection);
        };
        connect(box->model(), &QAbstractItemModel::dataChanged, this, relabel);
        connect(box->model(), &QAbstractItemModel::rowsInserted, this, relabel);
        connect(box->model(), &QAbstractItemModel::modelReset, this, relabel);
    }
    // Qt's file model drops a folder it finds missing from a listing of its parent read a moment before the folder
    // was made (the temporary folder changes all the time), and its list then shows the computer instead.
    if (auto* files = findChild<QFileSystemModel*>()) {
        connect(files, &QAbstractItemModel::rowsRemoved, this,
                [this] { QMetaObject::invokeMethod(this, &SuiteFileDialog::keepStandInShown, Qt::QueuedConnection); });
    }
    // Where the last dialog was, as Qt would start; a folder Qt lists only in part is shown through a stand-in.
    const QString start = lastFolder();
    moveTo(!start.isEmpty() && isFolder(start) ? start : directory().absolutePath());
    m_unreachable.clear();
    showNamesOnOneLine();
    watchNameField();
}

SuiteFileDialog::~SuiteFileDialog()
{
    lastFolder() = folder();
    // Each link is taken away by its own name, never followed.
    for (const auto& standIn : m_standIns) {
        if (standIn->mirror) {
            for (auto it = standIn->names.cbegin(); it != standIn->names.cend(); ++it)
                ::unlink(Codec::encode(childOf(standIn->root, it.key())).constData());
            ::rmdir(Codec::encode(standIn->root).constData());
        } else {
            ::unlink(Codec::encode(standIn->root).constData());
        }
        ::rmdir(Codec::encode(standIn->holder).constData());
    }
}

void SuiteFileDialog::setFolder(const QString& folder)
{
    moveTo(absoluteClean(folder));
}

QString SuiteFileDialog::folder() const
{
    return realPath(directory().absolutePath());
}

QString SuiteFileDialog::realPath(const QString& shown) const
{
    if (shown.isEmpty())
        return shown;
    const QString path = QDir::cleanPath(shown);
    for (const auto& standIn : m_standIns) {
        if (path == standIn->root)
            return standIn->folder;
        if (!path.startsWith(standIn->root + u'/'))
            continue;
        QString rest = path.mid(standIn->root.size() + 1);
        if (standIn->mirror) {
            const qsizetype slash = rest.indexOf(u'/');
            const QString first = slash < 0 ? rest : rest.left(slash);
            rest = standIn->names.value(first, first) + (slash < 0 ? QString() : rest.mid(slash));
        }
        return childOf(standIn->folder, rest);
    }
    return shown;
}

QStringList SuiteFileDialog::chosenFiles() const
{
    if (!m_chosen.isEmpty())
        return m_chosen;
    QStringList files;
    for (const QString& file : selectedFiles())
        files.append(realPath(file));
    return files;
}

void SuiteFileDialog::accept()
{
    m_chosen.clear();
    if (!m_unreachable.isEmpty()) {
        QMessageBox::warning(this, windowTitle(), m_unreachable);
        return;
    }
    // What appeared in a mirrored folder since it was mirrored is linked, so that Qt sees a file it would replace.
    if (StandIn* standIn = standInShown())
        standIn->refresh();
    if (acceptTypedNames())
        return;
    const QStringList shown = selectedFiles();
    // A folder typed or picked to open or save into is gone into, as Qt does, but here: Qt would list it as it
    // reads it, without the names it cannot read, and without saying that a folder was entered.
    if (fileMode() != Directory && shown.size() == 1) {
        if (const QString real = realPath(shown.first()); isFolder(real)) {
            if (auto* field = findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                field->clear();
            moveTo(real);
            return;
        }
    }
    // A name kept with bytes that are not UTF-8 (a suggested name) is out of Qt's sight: the question is asked here.
    if (acceptMode() == AcceptSave && fileMode() == AnyFile && !testOption(DontConfirmOverwrite) && !shown.isEmpty()
        && !QFileInfo::exists(shown.first())) {
        const QString real = realPath(shown.first());
        if (posix::pathExists(real) && !QFileInfo(shown.first()).isDir()) {
            const QString name = Codec::displayed(real.mid(real.lastIndexOf(u'/') + 1));
            if (QMessageBox::warning(this, windowTitle(),
                                     QFileDialog::tr("%1 already exists.\nDo you want to replace it?").arg(name),
                                     QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
                != QMessageBox::Yes)
                return;
        }
    }
    setResult(Rejected);
    QFileDialog::accept();
    if (result() == Accepted)
        Q_EMIT filesChosen(chosenFiles());
}

void SuiteFileDialog::entered(const QString& shown)
{
    const QString path = QDir::cleanPath(shown);
    // The user moved on from a folder that could not be shown.
    m_unreachable.clear();
    for (const auto& standIn : m_standIns) {
        if (path == standIn->holder) {
            const QString up = parentOf(standIn->folder);
            QMetaObject::invokeMethod(
                this, [this, up] { moveTo(up); }, Qt::QueuedConnection);
            return;
        }
    }
    const StandIn* standIn = standInShown();
    // Nothing can be made or named in a folder of links: it is not the real folder.
    setOption(ReadOnly, standIn && standIn->mirror);
    QMetaObject::invokeMethod(this, &SuiteFileDialog::relabelLookIn, Qt::QueuedConnection);
    if (standIn)
        return;
    const QString real = realPath(path);
    if (holdsNamesQtLeavesOut(real))
        QMetaObject::invokeMethod(
            this, [this, real] { moveTo(real); }, Qt::QueuedConnection);
}

void SuiteFileDialog::moveTo(const QString& folder)
{
    if (qtCanName(folder) && !holdsNamesQtLeavesOut(folder)) {
        setOption(ReadOnly, false);
        QFileDialog::setDirectory(folder);
        return;
    }
    errno = 0;
    const StandIn* standIn = standInFor(folder);
    if (!standIn) {
        const QString why = QString::fromLocal8Bit(std::strerror(errno != 0 ? errno : EIO));
        m_unreachable = L::string(QStringLiteral("common.fileDialog.unreachable")).arg(Codec::displayed(folder), why);
        return;
    }
    QFileDialog::setDirectory(standIn->root);
    m_unreachable.clear();
    setOption(ReadOnly, standIn->mirror);
    QMetaObject::invokeMethod(this, &SuiteFileDialog::relabelLookIn, Qt::QueuedConnection);
}

void SuiteFileDialog::keepStandInShown()
{
    const StandIn* standIn = standInShown();
    auto* list = findChild<QTreeView*>(QStringLiteral("treeView"));
    if (!standIn || !list || list->rootIndex().isValid())
        return;
    // Qt goes nowhere when asked for the folder it believes it shows: through the holder, back to the stand-in.
    QFileDialog::setDirectory(standIn->holder);
    QFileDialog::setDirectory(standIn->root);
}

void SuiteFileDialog::relabelLookIn()
{
    // Qt writes the folder's path as it reaches it: a stand-in's is the real folder's, as it shows.
    auto* box = findChild<QComboBox*>(QStringLiteral("lookInCombo"));
    if (!box || box->currentIndex() < 0)
        return;
    const QString shown = directory().absolutePath();
    const QString real = realPath(shown);
    const QString said = ControlPictures::onOneLine(Codec::displayed(real));
    // Left as Qt writes it unless a stand-in shows the folder or its path holds a control character (a line feed).
    if ((real == shown && said == Codec::displayed(real)) || box->itemText(box->currentIndex()) == said)
        return;
    box->setItemText(box->currentIndex(), said);
    box->setToolTip(said);
}

SuiteFileDialog::StandIn* SuiteFileDialog::standInFor(const QString& folder)
{
    const bool mirror = holdsNamesQtLeavesOut(folder);
    for (const auto& standIn : m_standIns) {
        if (standIn->folder == folder && standIn->mirror == mirror) {
            standIn->refresh();
            return standIn.get();
        }
    }
    if (!m_private) {
        // Qt answers no path at all for a temporary folder that is not there.
        const QString temporary = QDir::tempPath();
        if (temporary.isEmpty() || !QFileInfo(temporary).isDir()) {
            errno = ENOENT;
            return nullptr;
        }
        auto made = std::make_unique<QTemporaryDir>(temporary + u'/' + privateFolderTemplate());
        if (!made->isValid() || !qtCanName(made->path()))
            return nullptr;
        m_private = std::move(made);
    }
    auto standIn = std::make_unique<StandIn>();
    standIn->holder = childOf(m_private->path(), QString::number(m_standIns.size() + 1));
    if (::mkdir(Codec::encode(standIn->holder).constData(), 0700) != 0)
        return nullptr;
    const QString name = Codec::displayed(folder.mid(folder.lastIndexOf(u'/') + 1));
    standIn->root = childOf(standIn->holder, name.isEmpty() ? QStringLiteral("root") : name);
    standIn->folder = folder;
    standIn->mirror = mirror;
    const QByteArray root = Codec::encode(standIn->root);
    if (!mirror) {
        struct stat st {};
        if (::stat(Codec::encode(folder).constData(), &st) != 0 || !S_ISDIR(st.st_mode)
            || ::symlink(Codec::encode(folder).constData(), root.constData()) != 0) {
            const int failed = errno;
            ::rmdir(Codec::encode(standIn->holder).constData());
            errno = failed;
            return nullptr;
        }
    } else {
        if (::mkdir(root.constData(), 0700) != 0) {
            const int failed = errno;
            ::rmdir(Codec::encode(standIn->holder).constData());
            errno = failed;
            return nullptr;
        }
        standIn->refresh();
    }
    m_standIns.push_back(std::move(standIn));
    return m_standIns.back().get();
}

SuiteFileDialog::StandIn* SuiteFileDialog::standInShown() const
{
    const QString shown = QDir::cleanPath(directory().absolutePath());
    for (const auto& standIn : m_standIns)
        if (shown == standIn->root)
            return standIn.get();
    return nullptr;
}

}  // namespace qv::ui

#include "moc_SuiteFileDialog.cpp"
