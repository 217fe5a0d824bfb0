#pragma once

#include <chrono>
#include <stop_token>

#include <QByteArray>
#include <QString>

#include "ExplorerCore/ContentClass.h"
#include "ExplorerCore/FileMetadata.h"
#include "Platform/ChildProcess.h"
#include "QuorvelleCore/Foundation/IoPool.h"
#include "QuorvelleCore/Foundation/Time.h"

namespace qv::explorerapp {

/// The descriptive metadata of one file for the properties window and the preview pane. Images, audio and video
/// are read by the metadata probe, a program of its own started for each file under memory and processor limits
/// and killed when the time limit passes, so a slow, hanging or crashing parser costs the window nothing. Linux
/// has no system metadata index: documents and other items get nothing. Never fails: an unreadable file, a probe
/// that is missing, crashes or runs out of time gives fewer keys or none.
class MetadataReader final {
public:
    MetadataReader() = delete;

    struct Options {
        /// The probe program; empty: `defaultProbe()`.
        QString probe;
        std::chrono::milliseconds limit{8000};
        /// The clock the limit is measured on; none: the steady clock.
        SteadyNow now;
        platform::ChildProcess::ResourceLimits resources{quint64(1) << 30, 8};
    };

    /// The output read from a probe at most; more is a fault of the probe and gives nothing.
    static constexpr qsizetype outputLimit = 1 << 20;

    /// Blocks up to the limit: for the I/O pool and for command-line tools. A raised `stop` ends the probe.
    static explorer::Metadata read(const QString& path, explorer::ContentClass kind, const Options& options,
                                   std::stop_token stop = {});
    /// The same on the I/O pool, for the window.
    static IoJob<explorer::Metadata> start(QString path, explorer::ContentClass kind, Options options);

    /// The probe beside the running program, or the one named by QV_METADATA_PROBE.
    static QString defaultProbe();
    /// The probe's JSON object as metadata; keys outside the known attributes and values of a wrong type are
    /// dropped.
    static explorer::Metadata fromJson(const QByteArray& json);
    /// Metadata as a JSON object (dates as seconds since 1970 with their fraction), for printing.
    static QByteArray toJson(const explorer::Metadata& metadata);
};

}  // namespace qv::explorerapp
