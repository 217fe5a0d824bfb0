#include "Satellites/FakeDefaultHandlerRegistrar.h"

namespace qv::satellites {

QCoro::Task<DefaultHandlerRegistering::Result> FakeDefaultHandlerRegistrar::makeDefault(SatelliteDescriptor descriptor)
{
    if (registerError)
        co_return Unexpected(*registerError);
    registered.append(std::move(descriptor));
    co_return Result{};
}

QCoro::Task<DefaultHandlerRegistering::Result>
FakeDefaultHandlerRegistrar::restorePreviousDefault(SatelliteDescriptor descriptor)
{
    if (restoreError)
        co_return Unexpected(*restoreError);
    restored.append(std::move(descriptor));
    co_return Result{};
}

}  // namespace qv::satellites
