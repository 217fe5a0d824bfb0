#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QFileDialog>
#include <QStringList>

class QTemporaryDir;

namespace qv::ui {

/// Qt's own file dialog that lists, shows and hands back file names whatever their bytes, as the suite holds paths
/// (text through `FileNameCodec`). Qt's file model leaves out every name that is not UTF-8 and cannot enter a folder
/// whose path is not: such a folder is shown through a stand-in in a private folder of the dialog's, a link to the
/// folder named as the folder's name shows, or, when the folder holds names that are not UTF-8, a folder of links,
/// one for each item, named as the item's name shows (each byte that is not UTF-8 shown as U+FFFD, a name that
/// would show alike told apart by a number). Every path the dialog hands back is the real one. A name is drawn on one
/// line in the lists and the look-in box, a control character in it (a line feed) as its picture; what is chosen
/// keeps its bytes. A folder typed or
/// picked in the name field is gone into the same way; a dialog starts in the real folder the last one showed.
///
/// The name field takes several names each in double quotes, a quote or backslash inside one after a backslash
/// (`FileNameField`); anything else typed there is one name, quotes and all. What the field holds is what is chosen,
/// in its order, whatever the list shows selected; choosing several in the list writes them there in the order they
/// were picked. A name typed that names no file (or a folder among several) opens nothing and says which, the field
/// kept as typed.
///
/// Callers use `setFolder` for `setDirectory`, `chosenFiles` or `filesChosen` for `selectedFiles` and
/// `filesSelected`: Qt's own give the stand-in's paths.
class SuiteFileDialog : public QFileDialog {
    Q_OBJECT
public:
    explicit SuiteFileDialog(QWidget* parent = nullptr, const QString& caption = {});
    ~SuiteFileDialog() override;

    /// Shows `folder`, whatever its bytes. A folder that cannot be shown leaves the dialog refusing to answer with
    /// any other folder until the user moves on, with a message that says why.
    void setFolder(const QString& folder);
    /// The folder shown, as the suite holds it.
    QString folder() const;
    /// The real path of a path the dialog gives (a stand-in's, or any other, which is its own).
    QString realPath(const QString& shown) const;
    /// The files or the folder chosen, each the real path.
    QStringList chosenFiles() const;

    void accept() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    /// Removes what dialogs of processes that no longer run left in `temporary` (a program killed with a dialog's
    /// stand-ins made): only private folders named as the dialogs name theirs, with the process that made each, and
    /// of this user; their links are removed by their own names, never followed, and what else they hold stays.
    /// Returns how many were removed. Every program of the suite calls it as it starts.
    static int removeLeftStandIns(const QString& temporary);
    /// The name, for `QTemporaryDir`, of a dialog's private folder: it tells the process that made it (the boot, the
    /// pid namespace, the pid and the process's start time); a folder of another namespace is never removed.
    static QString privateFolderTemplate();

Q_SIGNALS:
    /// An accepted choice, with `chosenFiles()`.
    void filesChosen(const QStringList& files);

private:
    struct StandIn;
    void entered(const QString& shown);
    void moveTo(const QString& folder);
    void relabelLookIn();
    void keepStandInShown();
    StandIn* standInFor(const QString& folder);
    StandIn* standInShown() const;
    // The names shown and the name field (SuiteFileDialogNames.cpp).
    void showNamesOnOneLine();
    void watchNameField();
    void quoteSelection();
    void allowTypedNames();
    bool acceptTypedNames();
    QString pathNamed(const QString& name) const;

    std::unique_ptr<QTemporaryDir> m_private;
    std::vector<std::unique_ptr<StandIn>> m_standIns;
    // Why the folder asked for could not be shown, while the dialog still shows another.
    QString m_unreachable;
    // The files an accepted choice named, as the field held them.
    QStringList m_chosen;
    bool m_quoting = false;
};

/// Qt's own file dialog with the sizes, dates and kinds of its list written in the suite's language (`L::locale()`):
/// Qt's file model writes sizes and dates in the system's locale, whatever `QLocale::setDefault` says, and keeps each
/// file's kind in the language it was first read in. Called once the dialog is told whether it may be the desktop's
/// own, before it shows; the desktop's own dialog is left as it is.
///
/// A language change while the dialog is open turns its list, Qt's own texts and, through `texts`, the caller's
/// texts of the dialog (title, accessible name, labels, filters) to the new language: `texts` runs now and again at
/// every language change the dialog sees. Filters made from MIME types (`setMimeTypeFilters`) are said anew by
/// themselves; filters of the caller's own words are said anew by `texts` through `relabelNameFilters`.
///
/// The list's size, kind and date columns are sized to their titles and their widest texts shown, again whenever a
/// folder is read or the language changes, and the name column takes the rest; a dialog too narrow to leave the
/// names some twenty characters grows, never wider than its screen.
void followSuiteLocale(QFileDialog& dialog, std::function<void(QFileDialog&)> texts = {});

/// The dialog's file-type filters shown with `labels`, one for each filter in order, leaving the patterns, the filter
/// chosen and the name typed as they are. Nothing changes when the count differs from the dialog's.
void relabelNameFilters(QFileDialog& dialog, const QStringList& labels);

}  // namespace qv::ui
