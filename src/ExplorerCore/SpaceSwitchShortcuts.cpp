#include "ExplorerCore/SpaceSwitchShortcuts.h"

namespace qv::explorer {

bool SpaceSwitchShortcuts::isControlArrow(const QString& accelerator)
{
    QStringView rest = QStringView(accelerator).trimmed();
    bool control = false;
    while (rest.startsWith(u'<')) {
        const qsizetype end = rest.indexOf(u'>');
        if (end < 0)
            return false;
        const QStringView modifier = rest.mid(1, end - 1);
        const bool isControl = modifier.compare(u"control", Qt::CaseInsensitive) == 0
                               || modifier.compare(u"ctrl", Qt::CaseInsensitive) == 0
                               || modifier.compare(u"ctl", Qt::CaseInsensitive) == 0
                               || modifier.compare(u"primary", Qt::CaseInsensitive) == 0;
        if (!isControl)
            return false;
        control = true;
        rest = rest.mid(end + 1);
    }
    return control
           && (rest.compare(u"Left", Qt::CaseInsensitive) == 0 || rest.compare(u"Right", Qt::CaseInsensitive) == 0);
}

bool SpaceSwitchShortcuts::currentlyTakeControlArrows(const Reader& read)
{
    for (const QString& key : {leftKey, rightKey}) {
        const auto accelerators = read(schema, key);
        if (!accelerators)
            continue;
        for (const QString& accelerator : *accelerators)
            if (isControlArrow(accelerator))
                return true;
    }
    return false;
}

}  // namespace qv::explorer
