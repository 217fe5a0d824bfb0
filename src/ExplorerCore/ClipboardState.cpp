#include "ExplorerCore/ClipboardState.h"

#include "ExplorerCore/FilePath.h"

namespace qv::explorer {

void ClipboardState::set(const QStringList& urls, ClipboardMode mode)
{
    QStringList standardized;
    standardized.reserve(urls.size());
    for (const QString& url : urls)
        standardized.append(FilePath::standardized(url));
    m_urls = std::move(standardized);
    m_mode = m_urls.isEmpty() ? std::nullopt : std::optional(mode);
}

void ClipboardState::clear()
{
    m_urls.clear();
    m_mode.reset();
}

bool ClipboardState::isDimmed(const QString& url) const
{
    return m_mode == ClipboardMode::cut && m_urls.contains(FilePath::standardized(url));
}

void ClipboardState::consumeAfterPaste()
{
    if (m_mode == ClipboardMode::cut)
        clear();
}

}  // namespace qv::explorer
