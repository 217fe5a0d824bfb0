#include "ExplorerApp/SharePicker.h"

#include <QAction>
#include <QMenu>

#include "Platform/ChildProcess.h"
#include "Platform/FileNameCodec.h"
#include "QuorvelleCore/Foundation/L.h"

namespace qv::explorerapp {

namespace {

constexpr char kMailProgram[] = "xdg-email";

bool allUtf8(const QStringList& paths)
{
    for (const QString& path : paths)
        if (FileNameCodec::displayed(path) != path)
            return false;
    return true;
}

}  // namespace

bool SharePicker::canMail(const QStringList& paths)
{
    return !paths.isEmpty() && allUtf8(paths) && !platform::ChildProcess::findProgram(kMailProgram).isEmpty();
}

bool SharePicker::mailFiles(const QStringList& paths)
{
    if (!canMail(paths))
        return false;
    platform::ChildProcess::ByteOptions options;
    options.nullInput = true;
    for (const QString& path : paths) {
        options.arguments.append(QByteArrayLiteral("--attach"));
        options.arguments.append(FileNameCodec::encode(path));
    }
    return platform::ChildProcess::startDetachedBytes(kMailProgram, options).has_value();
}

std::unique_ptr<QMenu> SharePicker::menu(const QStringList& paths, std::function<void(const QStringList&)> mail,
                                         std::function<bool(const QStringList&)> canMail, QWidget* parent)
{
    auto menu = std::make_unique<QMenu>(parent);
    menu->setObjectName(QStringLiteral("explorer.share.picker"));
    menu->setAccessibleName(L::text("explorer.share.title"));
    QAction* entry = menu->addAction(L::text("explorer.share.mail"));
    entry->setObjectName(QStringLiteral("explorer.share.mail"));
    entry->setEnabled(canMail ? canMail(paths) : SharePicker::canMail(paths));
    QObject::connect(entry, &QAction::triggered, menu.get(), [paths, mail = std::move(mail)] {
        if (mail)
            mail(paths);
        else
            (void)SharePicker::mailFiles(paths);
    });
    return menu;
}

}  // namespace qv::explorerapp
