#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include <QList>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "ExplorerApp/OperationProgressSheet.h"
#include "ExplorerApp/PreviewInfo.h"
#include "ExplorerCore/CommandID.h"
#include "ExplorerCore/ContentClass.h"
#include "ExplorerCore/FileEntry.h"
#include "ExplorerCore/FileMetadata.h"
#include "QuorvelleCore/Foundation/IoPool.h"

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace qv::explorer {
class FileSystemService;
}

namespace qv::explorerapp {

class PreviewView;
class PreviewElidedLabel;

/// The preview pane beside a browse window's listing: the selection as nothing, a count, or one item. One item's
/// information section (name, kind, location, date, metadata when details show, and the Properties and Share
/// buttons) follows the selection at once; its preview follows only a selection that stayed for
/// `presentationDelay`, so stepping through a listing previews only where it stops. One preview view is reused
/// for successive single selections and dropped by a teardown. The pane performs no command: its buttons ask the
/// owner through `commandRequested`. Main thread only.
class PreviewPaneController final : public QWidget {
    Q_OBJECT
public:
    /// Reads an item's metadata off the window's thread.
    using MetadataRead = std::function<IoJob<explorer::Metadata>(const QString& path, explorer::ContentClass kind)>;
    /// Makes the preview view inside `parent`; none when it cannot be made.
    using PreviewViewFactory = std::function<PreviewView*(QWidget* parent)>;

    struct Services {
        /// What the preview view reads through.
        std::shared_ptr<const explorer::FileSystemService> fs;
        /// The wait before a preview; none: a single-shot timer.
        RevealScheduler schedule;
        /// None: the metadata reader, with a PDF's page count.
        MetadataRead readMetadata;
        /// None: a `PreviewView` over `fs`.
        PreviewViewFactory makePreviewView;
        /// An item's kind in words; none: `KindDescription::text` in the interface language.
        std::function<QString(const explorer::FileEntry&)> kind;
    };

    static constexpr std::chrono::milliseconds presentationDelay{150};
    static constexpr int labelWidth = 104;

    explicit PreviewPaneController(Services services, QWidget* parent = nullptr);
    ~PreviewPaneController() override;

    /// The listing's selection; a pane that is not visible is torn down.
    void showSelection(const QList<explorer::FileEntry>& entries, bool isVisible);
    /// The same for a selection of `count` items, `single` being the item when there is one: a select-all of a big
    /// folder is not copied to say "many".
    void showSelection(qsizetype count, const explorer::FileEntry* single, bool isVisible);
    /// Forgets the shown item and drops the preview view (the preview is turned off, the window closes).
    void teardown();
    /// Every text again in the interface language; metadata values stay as they were made.
    void applyLanguage();
    /// Whether the information section shows; turning it on while an item is previewed reads its metadata.
    void setShowsDetails(bool shows);
    bool showsDetails() const { return m_showsDetails; }

    /// The default metadata read: `MetadataReader::start`, and for a PDF its page count.
    static IoJob<explorer::Metadata> readMetadata(const QString& path, explorer::ContentClass kind);

    // What it shows
    QString placeholderText() const;
    bool isPlaceholderShown() const;
    bool isInfoShown() const;
    QString nameText() const;
    QString nameToolTip() const;
    /// Each row as its label text and value.
    QList<QPair<QString, QString>> rowTexts() const;
    std::optional<QString> shownURL() const { return m_shownURL; }
    const std::optional<explorer::FileEntry>& shownEntry() const { return m_shownEntry; }
    PreviewView* previewView() const { return m_previewView; }
    bool isWaiting() const { return m_pending; }
    /// Metadata reads started since construction.
    int metadataReads() const { return m_metadataReads; }
    QPushButton* propertiesButton() const { return m_propertiesButton; }
    QPushButton* shareButton() const { return m_shareButton; }

Q_SIGNALS:
    /// `properties` or `share`, with the pressed button's bounds and the button as anchor.
    void commandRequested(qv::explorer::CommandID command, QRect anchor, QWidget* anchorView);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void buildInfo();
    void showPlaceholder(const QString& key, qsizetype count);
    QString placeholderTextFor() const;
    void showInfo(const explorer::FileEntry& entry);
    QList<PreviewRow> rows(const explorer::FileEntry& entry) const;
    void rebuildGrid();
    void present(const QString& path);
    void loadMetadata(const explorer::FileEntry& entry);
    void cancelPending();
    void cancelMetadata();
    void buttonPressed(explorer::CommandID command, QPushButton* button);

    Services m_services;
    QPointer<PreviewView> m_previewView;
    QWidget* m_previewArea = nullptr;
    QLabel* m_placeholder = nullptr;
    QString m_placeholderKey = QStringLiteral("explorer.preview.empty");
    qsizetype m_placeholderCount = 0;
    bool m_showsDetails = false;
    QWidget* m_info = nullptr;
    QLabel* m_nameLabel = nullptr;
    QVBoxLayout* m_rows = nullptr;
    QPushButton* m_propertiesButton = nullptr;
    QPushButton* m_shareButton = nullptr;
    QList<PreviewRow> m_fixedRows;
    QList<explorer::MetadataLine> m_metadataLines;
    std::optional<QString> m_shownURL;
    std::optional<explorer::FileEntry> m_shownEntry;
    bool m_pending = false;
    quint64 m_pendingGeneration = 0;
    quint64 m_metadataGeneration = 0;
    IoJob<explorer::Metadata> m_metadataJob;
    int m_metadataReads = 0;
    /// Each row's label and value.
    QList<QPair<PreviewElidedLabel*, PreviewElidedLabel*>> m_rowLabels;
};

}  // namespace qv::explorerapp
