#include "QuorvelleCoreUI/SuiteFileDialog.h"

#include <QFileDialog>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QLocale>

#include "QuorvelleCore/Foundation/L.h"

namespace qv::ui {
namespace {

// The size and date columns rewritten in the suite's locale, as it was when the dialog was made; every other column
// and role as the file model gives it.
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
            return m_locale.formattedDataSize(files->size(source));
        case kDateColumn:
            return m_locale.toString(files->lastModified(source), QLocale::ShortFormat);
        default:
            return QIdentityProxyModel::data(index, role);
        }
    }

private:
    const QLocale m_locale = L::locale();
    // QFileSystemModel's columns: name, size, kind, date modified.
    static constexpr int kSizeColumn = 1;
    static constexpr int kDateColumn = 3;
};

}  // namespace

void followSuiteLocale(QFileDialog& dialog)
{
    // Qt takes the proxy only into its own dialog's views; a dialog asked twice keeps the one it has.
    if (!dialog.proxyModel())
        dialog.setProxyModel(new SuiteLocaleColumns(&dialog));
}

}  // namespace qv::ui
