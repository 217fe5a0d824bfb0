#include "FakeModule.h"

namespace qv::test {

FakeModule::FakeModule(QString id, std::shared_ptr<QStringList> log, ModuleKind kind)
    : m_id(std::move(id)), m_kind(kind), m_log(std::move(log))
{
}

Expected<void, SuiteError> FakeModule::start()
{
    record(QStringLiteral("start"));
    if (failStart)
        return Unexpected(*failStart);
    running = true;
    return {};
}

void FakeModule::stop()
{
    record(QStringLiteral("stop"));
    running = false;
}

Expected<void, SuiteError> FakeModule::userEnabled()
{
    record(QStringLiteral("userEnabled"));
    return Module::userEnabled();
}

void FakeModule::userDisabled()
{
    record(QStringLiteral("userDisabled"));
    Module::userDisabled();
}

void FakeModule::setHotkey(const HotkeyBinding& binding, const QString& actionID)
{
    record(QStringLiteral("setHotkey ") + actionID);
    for (auto& c : claims)
        if (c.actionID == actionID)
            c.binding = binding;
}

QWidget* FakeModule::makePreferencesPane(const ModulePaneContext& context, QWidget* parent)
{
    return pane ? pane(context, parent) : nullptr;
}

void FakeModule::record(const QString& event)
{
    if (observer)
        observer(event);
    m_log->append(m_id + u'.' + event);
}

}  // namespace qv::test

#include "moc_FakeModule.cpp"
