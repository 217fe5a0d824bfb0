#include <sys/stat.h>

#include <QDialogButtonBox>
#include <QDir>
#include <QEvent>
#include <QFileSystemModel>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTreeView>

#include "Platform/FileNameCodec.h"
#include "QuorvelleCore/Foundation/ControlPictures.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCore/Foundation/PosixFiles.h"
#include "QuorvelleCoreUI/FileNameField.h"
#include "QuorvelleCoreUI/SuiteFileDialog.h"

namespace qv::ui {

namespace {

namespace Codec = FileNameCodec;

enum class Kind { none, file, folder };

Kind kindOf(const QString& path)
{
    struct stat st {};
    if (::stat(Codec::encode(path).constData(), &st) != 0)
        return Kind::none;
    return S_ISDIR(st.st_mode) ? Kind::folder : Kind::file;
}

bool opensFiles(QFileDialog::FileMode mode)
{
    return mode == QFileDialog::ExistingFile || mode == QFileDialog::ExistingFiles;
}

QLineEdit* nameField(const QFileDialog& dialog)
{
    return dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
}

QPushButton* acceptButton(const QFileDialog& dialog)
{
    auto* box = dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    if (!box)
        return nullptr;
    return box->button(dialog.acceptMode() == QFileDialog::AcceptOpen ? QDialogButtonBox::Open
                                                                      : QDialogButtonBox::Save);
}

// Qt's delegate breaks a text at its line feeds, so a name holding one took two lines of a list; only the drawing
// changes, the model keeps the name that the name field and the choice are written from.
class OneLineNames final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QString displayText(const QVariant& value, const QLocale& locale) const override
    {
        if (value.typeId() == QMetaType::QString)
            return QStyledItemDelegate::displayText(ControlPictures::onOneLine(value.toString()), locale);
        return QStyledItemDelegate::displayText(value, locale);
    }
};

}  // namespace

void SuiteFileDialog::showNamesOnOneLine()
{
    for (const char* name : {"listView", "treeView"})
        if (auto* view = findChild<QAbstractItemView*>(QLatin1String(name)))
            view->setItemDelegate(new OneLineNames(view));
}

void SuiteFileDialog::watchNameField()
{
    QLineEdit* field = nameField(*this);
    if (!field)
        return;
    // After Qt's own handlers of the same signal, which write the list's selection and judge the names their way.
    connect(field, &QLineEdit::textChanged, this, [this, field] {
        if (!field->hasFocus())
            quoteSelection();
        allowTypedNames();
    });
    allowTypedNames();
}

void SuiteFileDialog::quoteSelection()
{
    // Qt quotes several names without marking a quote inside one: they are written again so that they read back.
    QLineEdit* field = nameField(*this);
    auto* list = findChild<QListView*>(QStringLiteral("listView"));
    if (m_quoting || fileMode() != ExistingFiles || !field || !list || !list->selectionModel())
        return;
    QStringList names;
    for (const QModelIndex& row : list->selectionModel()->selectedRows()) {
        if (kindOf(realPath(row.data(QFileSystemModel::FilePathRole).toString())) == Kind::folder)
            continue;
        names.append(row.data(Qt::DisplayRole).toString());
    }
    if (names.size() < 2)
        return;
    // Only the text Qt wrote for the selection, never one typed or set otherwise.
    QStringList qtQuoted;
    for (const QString& name : std::as_const(names))
        qtQuoted.append(u'"' + name + u'"');
    const QString text = FileNameField::text(names);
    if (field->text() != qtQuoted.join(u' ') || field->text() == text)
        return;
    m_quoting = true;
    field->setText(text);
    m_quoting = false;
}

void SuiteFileDialog::allowTypedNames()
{
    // Qt turns the button off for names it cannot find as it reads them; typed names are judged when accepted, and a
    // name that names no file is told rather than silently refused.
    QLineEdit* field = nameField(*this);
    QPushButton* button = acceptButton(*this);
    if (!field || !button)
        return;
    // The buttons are made anew when the accept mode changes; installed again, a filter is not doubled.
    button->installEventFilter(this);
    const QString typed = field->text();
    const bool judgedHere = opensFiles(fileMode()) || (fileMode() == AnyFile && typed.contains(u'"'));
    if (judgedHere && !typed.trimmed().isEmpty() && !button->isEnabled())
        button->setEnabled(true);
}

bool SuiteFileDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::EnabledChange && watched == acceptButton(*this))
        QMetaObject::invokeMethod(this, &SuiteFileDialog::allowTypedNames, Qt::QueuedConnection);
    return QFileDialog::eventFilter(watched, event);
}

QString SuiteFileDialog::pathNamed(const QString& name) const
{
    if (name.startsWith(u'/'))
        return QDir::cleanPath(name);
    if (name == u"~" || name.startsWith(QStringLiteral("~/")))
        return QDir::cleanPath(QDir::homePath() + name.mid(1));
    if (name == u"..") {
        const QString real = folder();
        const qsizetype slash = real.lastIndexOf(u'/');
        return slash <= 0 ? QStringLiteral("/") : real.left(slash);
    }
    // Through the folder as shown, so that a name a stand-in shows is its real one.
    return realPath(directory().absolutePath() + u'/' + name);
}

bool SuiteFileDialog::acceptTypedNames()
{
    QLineEdit* field = nameField(*this);
    if (!field || field->text().isEmpty())
        return false;
    const QString typed = field->text();
    const FileMode mode = fileMode();
    if (!opensFiles(mode) && !(mode == AnyFile && typed.contains(u'"')))
        return false;
    QStringList names = FileNameField::names(typed);
    // A file named just as typed, quotes and all, is that file.
    if ((names.size() != 1 || names.first() != typed) && kindOf(pathNamed(typed)) != Kind::none)
        names = QStringList{typed};
    if (mode == AnyFile && names.size() != 1)
        names = QStringList{typed};
    QStringList paths;
    for (const QString& name : std::as_const(names))
        paths.append(pathNamed(name));

    if (paths.size() == 1 && kindOf(paths.first()) == Kind::folder) {
        field->clear();
        moveTo(paths.first());
        return true;
    }
    if (mode == AnyFile) {
        if (acceptMode() == AcceptSave && !testOption(DontConfirmOverwrite) && posix::pathExists(paths.first())
            && QMessageBox::warning(this, windowTitle(),
                                    QFileDialog::tr("%1 already exists.\nDo you want to replace it?")
                                        .arg(Codec::displayed(names.first())),
                                    QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
                   != QMessageBox::Yes)
            return true;
    } else {
        QStringList missing;
        for (qsizetype i = 0; i < paths.size(); ++i)
            if (kindOf(paths[i]) != Kind::file)
                missing.append(QStringLiteral("“%1”").arg(Codec::displayed(names[i])));
        // Nothing opens and the field keeps what was typed, to be put right.
        if (!missing.isEmpty()) {
            QMessageBox::warning(this, windowTitle(),
                                 L::string(QStringLiteral("common.fileDialog.notFound"))
                                     .arg(Codec::displayed(folder()), missing.join(u'\n')));
            return true;
        }
        if (mode == ExistingFile && paths.size() > 1) {
            QMessageBox::warning(this, windowTitle(), L::string(QStringLiteral("common.fileDialog.oneFile")));
            return true;
        }
    }
    m_chosen = paths;
    QDialog::accept();
    Q_EMIT filesChosen(m_chosen);
    return true;
}

}  // namespace qv::ui
