#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include <QList>
#include <QString>
#include <QStringList>

#include "ExplorerCore/FileSystemService.h"

class QMimeData;
class QObject;

namespace qv {
class FilePromiseReceiver;
}

namespace qv::explorerapp {

/// File promises dropped on a folder of the listing. X11 drags carry no file promises, so the stand-in is the
/// suite's one: a drop that carries a file's bytes rather than its address is received as a promise through
/// QuorvelleCoreUI's `FilePromiseReceiver` and `FilePromiseReceiving` (one file written on the I/O pool into a fresh
/// 0700 folder of the runtime folder). The delivered file is then moved into the destination folder under a free
/// name, through the file-system service's move, which never replaces an item; a name another program takes
/// meanwhile fails that move and the next free name is tried. The moves run one at a time on the process's queue
/// "explorer.promisedFileDrop". Lines go to "app.quorvelle.explorer.drop". Main thread.
class PromisedFileDrop final {
public:
    PromisedFileDrop() = delete;

    /// The private folders' prefix inside the receiving folder.
    static constexpr char folderPrefix[] = "QuorvelleExplorer-drop-";
    static constexpr std::chrono::milliseconds defaultDeadline{30000};
    /// Moves tried with the next free name before a delivered file is given up.
    static constexpr int moveAttempts = 16;

    struct Options {
        std::shared_ptr<const explorer::FileSystemService> fs;
        /// How long a promised file may take to arrive; none: no limit.
        std::optional<std::chrono::milliseconds> deadline = defaultDeadline;
        /// The receiving ends quietly once this is gone; none: the application.
        QObject* context = nullptr;
        /// Each promise's end on the main thread: where the file landed, or none.
        std::function<void(std::optional<QString> placed)> finished;
    };

    /// Nothing: Qt offers every drag's types to the drop target.
    static QStringList draggedTypes();
    /// A drag that offers no file URLs and some format holding a file's bytes. Only format names are read.
    static bool isPromiseOnly(const QMimeData& data);
    /// Starts receiving every promised file of the drag into `destination`; false (nothing logged) without one.
    static bool receive(const QMimeData& data, const QString& destination, Options options);
    /// The same for receivers already read from a drag.
    static bool receive(const QList<std::shared_ptr<FilePromiseReceiver>>& receivers, const QString& destination,
                        Options options);
    /// Moves a delivered file into `destination` under a free name; the path it landed at. Blocks.
    static Expected<QString, explorer::ChangeFailure> place(const explorer::FileSystemService& fs, const QString& file,
                                                            const QString& destination);
};

}  // namespace qv::explorerapp
