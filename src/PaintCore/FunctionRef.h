#pragma once

#include <memory>
#include <type_traits>
#include <utility>

namespace qv::paint {

/// A non-owning reference to a callable, for callbacks invoked per pixel: no allocation, one indirect call.
/// The callable must outlive the call it is passed to.
template <class Signature>
class FunctionRef;

template <class R, class... Args>
class FunctionRef<R(Args...)> {
public:
    /// A plain function.
    FunctionRef(R (*function)(Args...)) noexcept  // NOLINT: implicit by design, like a function pointer
        : m_call([](Target target, Args... args) -> R { return target.function(std::forward<Args>(args)...); })
    {
        m_target.function = function;
    }

    /// Any other callable object, referred to without a copy.
    template <class F>
    requires(
        !std::is_same_v<
            std::remove_cvref_t<F>,
            FunctionRef> && !std::is_function_v<std::remove_reference_t<F>> && std::is_invocable_r_v<R, F&, Args...>)
        FunctionRef(F&& f)
    noexcept  // NOLINT: implicit by design
        : m_call([](Target target, Args... args) -> R {
              return (*static_cast<std::remove_reference_t<F>*>(target.object))(std::forward<Args>(args)...);
          })
    {
        m_target.object = const_cast<void*>(static_cast<const void*>(std::addressof(f)));
    }

    R operator()(Args... args) const { return m_call(m_target, std::forward<Args>(args)...); }

private:
    union Target {
        void* object;
        R (*function)(Args...);
    };

    Target m_target{};
    R (*m_call)(Target, Args...);
};

}  // namespace qv::paint
