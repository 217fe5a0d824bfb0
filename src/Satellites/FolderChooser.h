#pragma once

#include <functional>
#include <optional>

#include <QString>

class QWidget;

namespace qv::satellites {

/// Asks the user for one folder, without blocking the main thread: `chosen` runs once with the folder's
/// absolute path, or with none when the user cancelled. The explorer pane's fallback when the explorer's own
/// picker cannot be asked.
class FolderChooser {
public:
    FolderChooser() = default;
    virtual ~FolderChooser();
    FolderChooser(const FolderChooser&) = delete;
    FolderChooser& operator=(const FolderChooser&) = delete;

    /// The words of a question, said in the suite's language of the moment: asked again at each language change.
    using Words = std::function<QString()>;

    /// Starts in `startFolder` when there is one; `prompt` names the confirming button, `message` says what
    /// is asked for.
    virtual void chooseFolder(QWidget* parent, const std::optional<QString>& startFolder, const Words& prompt,
                              const Words& message, std::function<void(std::optional<QString>)> chosen) = 0;
};

/// Qt's own (non-native) file dialog for one existing folder, modal to the parent's window.
class DialogFolderChooser final : public FolderChooser {
public:
    void chooseFolder(QWidget* parent, const std::optional<QString>& startFolder, const Words& prompt,
                      const Words& message, std::function<void(std::optional<QString>)> chosen) override;
    /// The one the panes use unless a test gives its own.
    static FolderChooser& shared();
};

}  // namespace qv::satellites
