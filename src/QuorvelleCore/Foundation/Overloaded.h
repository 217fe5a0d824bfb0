#pragma once

namespace qv {

/// Visitor built from lambdas: std::visit(qv::overloaded{[](A) {}, [](B) {}}, v).
template <class... Fs>
struct overloaded : Fs... {
    using Fs::operator()...;
};
template <class... Fs>
overloaded(Fs...) -> overloaded<Fs...>;

}  // namespace qv
