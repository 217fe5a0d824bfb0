#include "ExplorerApp/PropertiesModel.h"

#include "ExplorerCore/FilePath.h"

namespace qv::explorerapp {

PropertiesModel::PropertiesModel(QString path, QObject* parent) : QObject(parent), m_path(std::move(path))
{
    const QString normalized = explorer::FilePath::normalize(m_path);
    const qsizetype slash = normalized.lastIndexOf(u'/');
    m_name = slash < 0 ? normalized : normalized.mid(slash + 1);
    if (normalized == u"/")
        m_name = normalized;
    m_location = slash <= 0 ? (normalized == u"/" ? QString() : QStringLiteral("/")) : normalized.left(slash);
}

QString PropertiesModel::permissionText(int mode)
{
    static constexpr char kLetters[] = "rwx";
    QString text;
    text.reserve(16);
    for (int bit = 8; bit >= 0; --bit)
        text += (mode >> bit) & 1 ? QChar::fromLatin1(kLetters[(8 - bit) % 3]) : u'-';
    return text + u" (" + QString::number(mode & 0777, 8) + u')';
}

void PropertiesModel::setIcon(const QIcon& icon)
{
    if (m_icon.cacheKey() == icon.cacheKey())
        return;
    m_icon = icon;
    Q_EMIT changed(Field::icon);
}

}  // namespace qv::explorerapp

#include "moc_PropertiesModel.cpp"
