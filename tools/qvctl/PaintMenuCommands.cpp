// qvctl paint menu: the paint program's main menu, and with a window its canvas context menu, one line per item.

#include <QAction>
#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QEventLoop>
#include <QMenu>

#include "Commands.h"
#include "PaintApp/PaintAppDelegate.h"
#include "PaintApp/PaintMenuItem.h"
#include "PaintApp/PaintWindowController.h"
#include "PaintDocCommands.h"
#include "QuorvelleCore/Foundation/Json.h"
#include "QuorvelleCore/Settings/InMemoryStore.h"
#include "QuorvelleCore/Settings/InProcessPreferences.h"
#include "QuorvelleCore/Settings/RecordCoding.h"
#include "QuorvelleCore/Settings/RerurPreferences.h"
#include "QuorvelleCoreUI/WindowFrames.h"

namespace qvctl {

const char kPaintMenuHelp[] = R"(usage: qvctl paint menu [--rerur JSON] [--language L] [--window]
  Builds the paint program's main menu (offscreen) from a "rerur" record and prints one line per item, tab
  separated: menu path, title, command or action, shortcuts (", " between them, modifiers Ctrl, Alt, Shift, Meta
  then Qt's portable key name; "-" for none), "enabled" or "disabled", "checked" or "unchecked". Without --window
  the menu is validated as without a window; with it a fresh window is made and its canvas context menu follows,
  its path starting with "context", or the line "context none".
)";

namespace {

QString what(const QAction* item)
{
    if (qv::paintapp::PaintMenuItem::isGridSpacing(item))
        return QStringLiteral("gridSpacing:") + qv::paintapp::PaintMenuItem::value(item);
    if (const auto command = qv::paintapp::PaintMenuItem::command(item))
        return qv::rawString(*command);
    return item->objectName().isEmpty() ? QStringLiteral("-") : item->objectName();
}

/// Modifiers in the order Ctrl, Alt, Shift, Meta, then Qt's portable key name.
QString keyText(const QKeySequence& sequence)
{
    const QKeyCombination combination = sequence[0];
    const Qt::KeyboardModifiers modifiers = combination.keyboardModifiers();
    QString text;
    if (modifiers & Qt::ControlModifier)
        text += QStringLiteral("Ctrl+");
    if (modifiers & Qt::AltModifier)
        text += QStringLiteral("Alt+");
    if (modifiers & Qt::ShiftModifier)
        text += QStringLiteral("Shift+");
    if (modifiers & Qt::MetaModifier)
        text += QStringLiteral("Meta+");
    return text + QKeySequence(combination.key()).toString(QKeySequence::PortableText);
}

void printMenu(const QMenu* menu, const QString& path)
{
    for (const QAction* item : menu->actions()) {
        if (item->isSeparator()) {
            out(path + QStringLiteral("\t-\tseparator\t-\t-\t-"));
            continue;
        }
        if (!item->isVisible())
            continue;
        QStringList keys;
        for (const QKeySequence& key : item->shortcuts())
            keys << keyText(key);
        const QString title = QString(item->text()).remove(u'&');
        out(QStringList{path, title, item->menu() ? QStringLiteral("submenu") : what(item),
                        keys.isEmpty() ? QStringLiteral("-") : keys.join(QStringLiteral(", ")),
                        item->isEnabled() ? QStringLiteral("enabled") : QStringLiteral("disabled"),
                        item->isChecked() ? QStringLiteral("checked") : QStringLiteral("unchecked")}
                .join(u'\t'));
        if (const QMenu* inner = item->menu())
            printMenu(inner, path + u'/' + inner->objectName());
    }
}

bool runUntil(QCoro::Task<> task)
{
    bool done = false;
    QEventLoop loop;
    auto wrapped = [](QCoro::Task<> inner, bool& flag, QEventLoop& l) -> QCoro::Task<> {
        co_await std::move(inner);
        flag = true;
        l.quit();
    }(std::move(task), done, loop);
    if (!done)
        loop.exec();
    return done;
}

}  // namespace

int paintMenu(const QStringList& args)
{
    qv::RerurPreferences rerur;
    std::optional<QString> language;
    bool window = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == u"--rerur" && hasValue) {
            const auto json = parseJson(args[++i]);
            std::optional<qv::RerurPreferences> decoded;
            if (json)
                if (auto value = qv::RerurPreferences::fromJson(*json))
                    decoded = std::move(*value);
            if (!decoded) {
                err(QStringLiteral("paint menu: --rerur takes a rerur record in JSON"));
                return 2;
            }
            rerur = *decoded;
        } else if (a == u"--language" && hasValue) {
            language = args[++i];
        } else if (a == u"--window") {
            window = true;
        } else if (a == u"--help") {
            out(QString::fromUtf8(kPaintMenuHelp).trimmed());
            return 0;
        } else {
            err(QStringLiteral("paint menu: unexpected argument '%1'").arg(a));
            return 2;
        }
    }

    if (language)
        rerur.language = language;
    auto preferences = std::make_shared<qv::InProcessPreferences>();
    const auto bytes = qv::RecordCoding::encode(rerur.validated());
    if (!bytes || !preferences->setData(*bytes, qv::RerurPreferences::key).result()) {
        err(QStringLiteral("paint menu: the rerur record cannot be stored"));
        return 1;
    }
    auto defaults = std::make_shared<qv::InMemoryStore>();
    qv::WindowFrames::setStore(defaults);
    qv::paintapp::PaintAppDelegate::Environment environment;
    environment.preferences = preferences;
    environment.standardDefaults = defaults;
    auto delegate = std::make_unique<qv::paintapp::PaintAppDelegate>(std::move(environment));
    runUntil(delegate->loadPreferences());
    if (window) {
        runUntil([](qv::paintapp::PaintAppDelegate* d) -> QCoro::Task<> {
            co_await d->makeWindowController(false);
        }(delegate.get()));
    }
    delegate->validateMenus();
    for (const QMenu* menu : delegate->menus()) {
        out(QStringList{menu->objectName(), menu->title(), QStringLiteral("menu"), QStringLiteral("-"),
                        QStringLiteral("enabled"), QStringLiteral("unchecked")}
                .join(u'\t'));
        printMenu(menu, menu->objectName());
    }
    if (window) {
        if (QMenu* context = delegate->controller() ? delegate->controller()->makeContextMenu() : nullptr) {
            for (QAction* item : context->actions())
                if (!item->isSeparator() && !item->menu())
                    delegate->controller()->validateMenuItem(item);
            printMenu(context, QStringLiteral("context"));
            delete context;
        } else {
            out(QStringLiteral("context none"));
        }
    }
    delegate.reset();
    qv::WindowFrames::setStore(nullptr);
    return 0;
}

}  // namespace qvctl
