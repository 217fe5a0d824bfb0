#pragma once

#include <functional>
#include <map>
#include <variant>

#include <QLocale>
#include <QString>
#include <QStringList>

#include "ExplorerCore/ContentClass.h"
#include "QuorvelleCore/Foundation/Time.h"

namespace qv::explorer {

/// The attribute names the Details lines read; the metadata reader fills a dictionary under these names.
namespace MetadataKey {
inline constexpr char pixelWidth[] = "kMDItemPixelWidth";
inline constexpr char pixelHeight[] = "kMDItemPixelHeight";
inline constexpr char resolutionWidthDPI[] = "kMDItemResolutionWidthDPI";
inline constexpr char resolutionHeightDPI[] = "kMDItemResolutionHeightDPI";
inline constexpr char acquisitionMake[] = "kMDItemAcquisitionMake";
inline constexpr char acquisitionModel[] = "kMDItemAcquisitionModel";
inline constexpr char contentCreationDate[] = "kMDItemContentCreationDate";
inline constexpr char orientation[] = "kMDItemOrientation";
inline constexpr char profileName[] = "kMDItemProfileName";
inline constexpr char colorSpace[] = "kMDItemColorSpace";
inline constexpr char bitsPerSample[] = "kMDItemBitsPerSample";
inline constexpr char durationSeconds[] = "kMDItemDurationSeconds";
inline constexpr char codecs[] = "kMDItemCodecs";
inline constexpr char totalBitRate[] = "kMDItemTotalBitRate";
inline constexpr char audioBitRate[] = "kMDItemAudioBitRate";
inline constexpr char audioSampleRate[] = "kMDItemAudioSampleRate";
inline constexpr char audioChannelCount[] = "kMDItemAudioChannelCount";
inline constexpr char title[] = "kMDItemTitle";
inline constexpr char authors[] = "kMDItemAuthors";
inline constexpr char album[] = "kMDItemAlbum";
inline constexpr char musicalGenre[] = "kMDItemMusicalGenre";
inline constexpr char audioTrackNumber[] = "kMDItemAudioTrackNumber";
inline constexpr char recordingYear[] = "kMDItemRecordingYear";
inline constexpr char numberOfPages[] = "kMDItemNumberOfPages";
inline constexpr char creator[] = "kMDItemCreator";
inline constexpr char keywords[] = "kMDItemKeywords";
}  // namespace MetadataKey

/// One attribute value: a text, a number, a date or a list of texts.
using MetadataValue = std::variant<QString, double, WallClock::time_point, QStringList>;
using Metadata = std::map<QString, MetadataValue>;

/// One line of the Details section: a strings-table key ("explorer.details.<line>") and the value shown.
struct MetadataLine {
    QString labelKey;
    QString value;

    bool operator==(const MetadataLine&) const = default;
};

/// The Details lines of an item's attributes. Numbers group digits by the locale and round half to even; a
/// number that is not finite or lies beyond 64 bits where a whole number is needed gives no line.
class FileMetadata final {
public:
    FileMetadata() = delete;

    using Translate = std::function<QString(const QString& key)>;

    static QList<MetadataLine> lines(const Metadata& metadata, ContentClass kind, const QLocale& locale,
                                     const Translate& translate);
};

}  // namespace qv::explorer
