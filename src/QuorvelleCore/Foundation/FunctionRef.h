#pragma once

#include <memory>
#include <type_traits>
#include <utility>

namespace qv {

/// A non-owning reference to a callable: no allocation, one indirect call. The callable must outlive the call it is
/// passed to. Each callable type it refers to adds one small function, where a std::function adds a dozen: the
/// paint tools call theirs per pixel, and the tests' waits pass thousands of lambdas.
template <class Signature>
class FunctionRef;

template <class R, class... Args>
class FunctionRef<R(Args...)> {
public:
    /// A plain function.
    FunctionRef(R (*function)(Args...)) noexcept  // NOLINT: implicit by design, like a function pointer
        : m_call(&callFunction)
    {
        m_target.function = function;
    }

    /// Any other callable object, referred to without a copy.
    template <class F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, FunctionRef> && !std::is_function_v<std::remove_reference_t<F>>
             && std::is_invocable_r_v<R, F&, Args...>)
    FunctionRef(F&& f) noexcept  // NOLINT: implicit by design
        : m_call(&callObject<std::remove_reference_t<F>>)
    {
        m_target.object = const_cast<void*>(static_cast<const void*>(std::addressof(f)));
    }

    R operator()(Args... args) const { return m_call(m_target, std::forward<Args>(args)...); }

private:
    union Target {
        void* object;
        R (*function)(Args...);
    };

    static R callFunction(Target target, Args... args) { return target.function(std::forward<Args>(args)...); }

    template <class F>
    static R callObject(Target target, Args... args)
    {
        return (*static_cast<F*>(target.object))(std::forward<Args>(args)...);
    }

    Target m_target{};
    R (*m_call)(Target, Args...);
};

}  // namespace qv
