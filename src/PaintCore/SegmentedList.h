#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "PaintCore/PixelPages.h"

namespace qv::paint {

/// A list of plain records that never moves what it holds once it is long: the first few records grow on the heap
/// like a vector, then move once into a fixed run of kept pages (`PixelPages`), as every later segment is, so a
/// gesture that records a million blocks neither copies its list as it grows nor faults in fresh pages for it once
/// the pages are kept (a vector growing to a segment's size would fault in twice its final size, a page at a time).
/// Main thread only, like its owner.
template <class T>
class SegmentedList final {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

public:
    /// Records per segment: a power of two that fills most of a huge page.
    static constexpr size_t segmentBits = 21 - std::bit_width(sizeof(T) - 1);
    static constexpr size_t segmentSize = size_t(1) << segmentBits;
    /// Records the heap holds before the first segment moves to kept pages: a short list costs no huge page.
    static constexpr size_t headOnHeap = std::min<size_t>(1024, segmentSize);

    SegmentedList() = default;
    SegmentedList(SegmentedList&& other) noexcept { *this = std::move(other); }
    SegmentedList& operator=(SegmentedList&& other) noexcept
    {
        if (this != &other) {
            m_head = std::move(other.m_head);
            m_pages = std::move(other.m_pages);
            m_segments = std::move(other.m_segments);
            m_size = std::exchange(other.m_size, 0);
            other.m_head.clear();
            other.m_pages.clear();
            other.m_segments.clear();
        }
        return *this;
    }
    SegmentedList(const SegmentedList&) = delete;
    SegmentedList& operator=(const SegmentedList&) = delete;

    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    void reserveHead(size_t count)
    {
        if (m_size == 0 && count > headOnHeap)
            moveHeadToPages();
        else if (m_segments.empty() || m_segments[0] == m_head.data())
            m_head.reserve(std::min(count, headOnHeap));
    }

    T& operator[](size_t i) { return m_segments[i >> segmentBits][i & (segmentSize - 1)]; }
    const T& operator[](size_t i) const { return m_segments[i >> segmentBits][i & (segmentSize - 1)]; }
    T& back() { return (*this)[m_size - 1]; }

    template <class... Args>
    T& emplace_back(Args&&... args)
    {
        T* slot;
        if (m_size < headOnHeap && m_pages.empty()) {
            m_head.emplace_back(std::forward<Args>(args)...);
            if (m_segments.empty())
                m_segments.push_back(nullptr);
            m_segments[0] = m_head.data();
            slot = &m_head.back();
        } else if (m_size < segmentSize) {
            if (m_pages.empty())
                moveHeadToPages();
            slot = ::new (static_cast<void*>(m_segments[0] + m_size)) T(std::forward<Args>(args)...);
        } else {
            const size_t offset = m_size & (segmentSize - 1);
            if (offset == 0) {
                m_pages.emplace_back(segmentSize * sizeof(T), false);
                m_segments.push_back(reinterpret_cast<T*>(m_pages.back().data()));
            }
            slot = ::new (static_cast<void*>(m_segments.back() + offset)) T(std::forward<Args>(args)...);
        }
        ++m_size;
        return *slot;
    }
    void push_back(const T& value) { emplace_back(value); }

    template <class Owner, class Value>
    class Iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = Value*;
        using reference = Value&;

        Iterator() = default;
        Iterator(Owner* list, size_t i) : m_list(list), m_i(i) {}
        reference operator*() const { return (*m_list)[m_i]; }
        pointer operator->() const { return &(*m_list)[m_i]; }
        Iterator& operator++()
        {
            ++m_i;
            return *this;
        }
        Iterator operator++(int)
        {
            Iterator before = *this;
            ++m_i;
            return before;
        }
        bool operator==(const Iterator& other) const { return m_i == other.m_i; }

    private:
        Owner* m_list = nullptr;
        size_t m_i = 0;
    };
    using iterator = Iterator<SegmentedList, T>;
    using const_iterator = Iterator<const SegmentedList, const T>;
    iterator begin() { return {this, 0}; }
    iterator end() { return {this, m_size}; }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, m_size}; }

    /// A list that ended short moves back to the heap, exactly as long, and its pages go back to be kept for the
    /// next one: a stored list then holds no huge page it barely uses.
    void shrinkToFit()
    {
        if (m_pages.size() != 1 || m_size > segmentSize / 4 || m_segments.empty() || m_segments[0] == m_head.data())
            return;
        std::vector<T> head(m_segments[0], m_segments[0] + m_size);
        m_head = std::move(head);
        m_segments[0] = m_head.data();
        m_pages.clear();
    }

private:
    /// The first segment becomes a run of kept pages, holding what the heap held.
    void moveHeadToPages()
    {
        m_pages.emplace_back(segmentSize * sizeof(T), false);
        T* first = reinterpret_cast<T*>(m_pages.back().data());
        if (!m_head.empty())
            std::memcpy(static_cast<void*>(first), m_head.data(), m_head.size() * sizeof(T));
        if (m_segments.empty())
            m_segments.push_back(nullptr);
        m_segments[0] = first;
        std::vector<T>().swap(m_head);
    }

    std::vector<T> m_head;
    std::vector<PixelPages> m_pages;
    /// The head's storage, then each run of pages.
    std::vector<T*> m_segments;
    size_t m_size = 0;
};

}  // namespace qv::paint
