#pragma once

#include <optional>

#include <QString>

#include "QuorvelleCore/Foundation/Expected.h"

namespace qv::agent {

/// The agent as a login item: an XDG autostart entry "app.quorvelle.rerur.desktop" whose Exec names the
/// agent's program. Launch at login is on exactly when the entry exists, reads as a desktop entry, is not
/// hidden and names this program; nothing else is kept here, so every query reads the file.
class LoginItem final {
public:
    static inline const QString fileName = QStringLiteral("app.quorvelle.rerur.desktop");

    /// `$XDG_CONFIG_HOME/autostart`.
    static QString defaultAutostartFolder();

    LoginItem(QString autostartFolder, QString program);

    QString entryPath() const;
    const QString& program() const { return m_program; }
    bool isEnabled() const;
    /// On writes the entry (0644, through a temporary file and a rename), off removes it. The error carries
    /// the cause; the state is then whatever `isEnabled` reads.
    [[nodiscard]] Expected<void, SuiteError> setEnabled(bool enabled);

    /// The entry's text for `program`.
    static QString contents(const QString& program);
    /// The program the entry's Exec names, when the text is a desktop entry that is not hidden.
    static std::optional<QString> launchedProgram(const QString& text);

private:
    QString m_folder;
    QString m_program;
};

}  // namespace qv::agent
