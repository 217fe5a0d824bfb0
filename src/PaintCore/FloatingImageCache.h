#pragma once

#include <optional>
#include <vector>

#include "PaintCore/FloatingSelection.h"
#include "PaintCore/RGBA.h"

namespace qv::paint {

/// Keeps the rendered image of the floating selection, so it is rendered again only when its pixels, its size
/// or the colour hidden in it change; its position and transparent flag are not part of the key.
template <class Image>
class FloatingImageCache final {
public:
    FloatingImageCache() = default;

    /// The cached image, or what `build(selection, hidden)` renders (cached only when present).
    template <class Build>
    std::optional<Image> image(const FloatingSelection& selection, std::optional<RGBA> hidden, Build&& build)
    {
        if (m_key && m_image && m_key->width == selection.rect.width && m_key->height == selection.rect.height
            && m_key->hidden == hidden && m_key->pixels == selection.pixels)
            return m_image;
        ++m_builds;
        m_image = build(selection, hidden);
        if (m_image)
            m_key = Key{selection.pixels, selection.rect.width, selection.rect.height, hidden};
        else
            m_key.reset();
        return m_image;
    }

    void clear()
    {
        m_key.reset();
        m_image.reset();
    }

    /// How many times an image was rendered.
    qint64 builds() const { return m_builds; }

private:
    struct Key {
        std::vector<RGBA> pixels;
        qint64 width = 0;
        qint64 height = 0;
        std::optional<RGBA> hidden;
        bool operator==(const Key&) const = default;
    };

    std::optional<Key> m_key;
    std::optional<Image> m_image;
    qint64 m_builds = 0;
};

}  // namespace qv::paint
