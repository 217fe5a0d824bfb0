#pragma once

#include <concepts>
#include <initializer_list>

namespace qv {

/// A set of flags that keeps its whole raw value, bits without a name included.
/// `Derived` is the concrete set (CRTP) so that operators return it; it only needs a constructor from Raw.
template <class Derived, std::unsigned_integral Raw>
class OptionSet {
public:
    using RawType = Raw;

    constexpr OptionSet() = default;
    constexpr explicit OptionSet(Raw raw) : m_raw(raw) {}

    constexpr Raw rawValue() const { return m_raw; }
    constexpr bool isEmpty() const { return m_raw == 0; }
    constexpr bool contains(Derived other) const { return (m_raw & other.rawValue()) == other.rawValue(); }
    constexpr bool isSubset(Derived other) const { return (m_raw & other.rawValue()) == m_raw; }
    constexpr bool isDisjoint(Derived other) const { return (m_raw & other.rawValue()) == 0; }

    constexpr Derived united(Derived o) const { return Derived(Raw(m_raw | o.rawValue())); }
    constexpr Derived intersected(Derived o) const { return Derived(Raw(m_raw & o.rawValue())); }
    constexpr Derived symmetricDifference(Derived o) const { return Derived(Raw(m_raw ^ o.rawValue())); }
    constexpr Derived subtracting(Derived o) const { return Derived(Raw(m_raw & Raw(~o.rawValue()))); }
    constexpr void insert(Derived o) { m_raw = Raw(m_raw | o.rawValue()); }
    constexpr void remove(Derived o) { m_raw = Raw(m_raw & Raw(~o.rawValue())); }

    friend constexpr Derived operator|(Derived a, Derived b) { return a.united(b); }
    friend constexpr Derived operator&(Derived a, Derived b) { return a.intersected(b); }
    friend constexpr Derived operator^(Derived a, Derived b) { return a.symmetricDifference(b); }
    friend constexpr Derived operator-(Derived a, Derived b) { return a.subtracting(b); }
    friend constexpr bool operator==(const OptionSet&, const OptionSet&) = default;

protected:
    static constexpr Raw fold(std::initializer_list<Derived> members)
    {
        Raw r = 0;
        for (auto m : members)
            r = Raw(r | m.rawValue());
        return r;
    }

private:
    Raw m_raw = 0;
};

}  // namespace qv
