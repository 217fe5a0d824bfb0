#include "ExplorerApp/DropLog.h"

#include <QStringList>

#include "QuorvelleCore/Foundation/EnumTable.h"
#include "QuorvelleCore/Foundation/Log.h"

namespace qv::explorerapp {

namespace {

struct LastValidation {
    qint64 sequence = 0;
    QString line;
};

std::optional<LastValidation>& lastDropValidation()
{
    static std::optional<LastValidation> last;
    return last;
}

QLatin1String dropLogBool(bool value)
{
    return value ? QLatin1String("true") : QLatin1String("false");
}

}  // namespace

QString DropLog::describe(DragOperations operations)
{
    struct Named {
        DragOperations operation;
        const char* name;
    };
    static constexpr Named names[] = {{DragOperations::copy, "copy"},
                                      {DragOperations::move, "move"},
                                      {DragOperations::link, "link"},
                                      {DragOperations::generic, "generic"},
                                      {DragOperations::delete_, "delete"}};
    QStringList present;
    for (const Named& n : names)
        if (operations.contains(n.operation))
            present.append(QString::fromLatin1(n.name));
    return present.isEmpty() ? QStringLiteral("[]") : present.join(u'+');
}

QString DropLog::validationLine(const QString& caller, qsizetype items, std::optional<explorer::DropEffect> effect,
                                DragOperations sourceMask, DragOperations answer)
{
    return caller + QStringLiteral(": ") + QString::number(items) + QStringLiteral(" item(ns), efeito=")
           + (effect ? qv::rawString(*effect) : QStringLiteral("nenhum")) + QStringLiteral(", máscara=")
           + describe(sourceMask) + QStringLiteral(", resposta=") + describe(answer);
}

void DropLog::validated(const QString& caller, qint64 dragSequence, qsizetype items,
                        std::optional<explorer::DropEffect> effect, DragOperations sourceMask, DragOperations answer)
{
    const QString line = validationLine(caller, items, effect, sourceMask, answer);
    std::optional<LastValidation>& last = lastDropValidation();
    if (last && last->sequence == dragSequence && last->line == line)
        return;
    last = LastValidation{dragSequence, line};
    qCInfo(lcExplorerDrop).noquote() << "validar" << line;
}

void DropLog::read(qsizetype count, qsizetype references)
{
    qCInfo(lcExplorerDrop).noquote()
        << QStringLiteral("pasteboard: %1 URL(s), %2 de referência resolvida(s)").arg(count).arg(references);
}

void DropLog::accepted(const QString& caller, qsizetype items, bool accepted, const QString& reason)
{
    qCInfo(lcExplorerDrop).noquote() << QStringLiteral("soltar %1: %2 item(ns), aceito=%3 %4")
                                            .arg(caller)
                                            .arg(items)
                                            .arg(dropLogBool(accepted))
                                            .arg(reason);
}

void DropLog::dropped(qsizetype items, explorer::DropEffect effect, std::optional<explorer::ClipboardMode> mode,
                      DragOperations mask, bool optionHeld)
{
    qCInfo(lcExplorerDrop).noquote() << QStringLiteral("executor: %1 item(ns), efeito=%2, modo=%3, máscara=%4, ⌥=%5")
                                            .arg(items)
                                            .arg(qv::rawString(effect))
                                            .arg(!mode                                   ? QStringLiteral("recusado")
                                                 : *mode == explorer::ClipboardMode::cut ? QStringLiteral("cut")
                                                                                         : QStringLiteral("copy"))
                                            .arg(describe(mask))
                                            .arg(dropLogBool(optionHeld));
}

void DropLog::resetValidation()
{
    lastDropValidation().reset();
}

}  // namespace qv::explorerapp
