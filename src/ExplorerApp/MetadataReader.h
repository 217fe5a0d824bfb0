#pragma once

#include <chrono>
#include <stop_token>

#include <QByteArray>
#include <QString>

#include "ExplorerCore/ContentClass.h"
#include "ExplorerCore/FileMetadata.h"
#include "Platform/ChildProcess.h"
#include "Platform/Expected.h"
#include "QuorvelleCore/Foundation/IoPool.h"
#include "QuorvelleCore/Foundation/Time.h"

namespace qv::explorerapp {

/// The descriptive metadata of one file for the properties window and the preview pane. Images, audio and video
/// are read by the metadata probe, a program of its own started for each file under memory and processor limits
/// and killed when the time limit passes, so a slow, hanging or crashing parser costs the window nothing. Linux
/// has no system metadata index: documents and other items get nothing. An unreadable file, or a probe that
/// crashes or runs out of time on it, gives fewer keys or none; a probe that cannot be started at all is an error,
/// never an empty answer.
class MetadataReader final {
public:
    MetadataReader() = delete;

    /// The probe could not be started: none was found, or the one named is missing or cannot be executed.
    struct ProbeUnavailable {
        /// The program tried; empty when none was found.
        QString program;
        /// Why, as an errno.
        int code = 0;

        /// In English, for logs and the command line.
        QString message() const;
        bool operator==(const ProbeUnavailable&) const = default;
    };
    using Answer = Expected<explorer::Metadata, ProbeUnavailable>;

#if defined(__SANITIZE_ADDRESS__)
    // A probe built with AddressSanitizer reserves terabytes of address space for its shadow memory before main, so
    // under any address-space limit it ends at start and every file reads as nothing: such a build keeps the
    // processor limit only.
    static constexpr quint64 probeAddressSpace = 0;
#else
    static constexpr quint64 probeAddressSpace = quint64(1) << 30;
#endif

    struct Options {
        /// The probe program; empty: `defaultProbe()`.
        QString probe;
        std::chrono::milliseconds limit{8000};
        /// The clock the limit is measured on; none: the steady clock.
        SteadyNow now;
        platform::ChildProcess::ResourceLimits resources{probeAddressSpace, 8};
    };

    /// The output read from a probe at most; more is a fault of the probe and gives nothing.
    static constexpr qsizetype outputLimit = 1 << 20;

    /// Blocks up to the limit: for the I/O pool and for command-line tools. A raised `stop` ends the probe.
    static Answer read(const QString& path, explorer::ContentClass kind, const Options& options,
                       std::stop_token stop = {});
    /// The same on the I/O pool, for the window.
    static IoJob<Answer> start(QString path, explorer::ContentClass kind, Options options);

    /// The one named by QV_METADATA_PROBE, else the probe beside the running program (installed programs and
    /// bundles), else the one the build puts in the build folder the program lies in; empty when there is none.
    static QString defaultProbe();
    /// The probe's JSON object as metadata; keys outside the known attributes and values of a wrong type are
    /// dropped.
    static explorer::Metadata fromJson(const QByteArray& json);
    /// Metadata as a JSON object (dates as seconds since 1970 with their fraction), for printing.
    static QByteArray toJson(const explorer::Metadata& metadata);
};

}  // namespace qv::explorerapp
