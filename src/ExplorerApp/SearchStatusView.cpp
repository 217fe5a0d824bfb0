#include "ExplorerApp/SearchStatusView.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

#include "ExplorerApp/SearchSession.h"
#include "ExplorerCore/FilePath.h"
#include "ExplorerCore/SearchStatus.h"
#include "Platform/FileNameCodec.h"
#include "QuorvelleCore/Foundation/L.h"

namespace qv::explorerapp {

namespace {

const QString kStatusJoin = QStringLiteral(" · ");

/// A label that shortens its text in the middle to the room it has.
class MiddleElidedLabel final : public QLabel {
public:
    using QLabel::QLabel;
    void setFullText(const QString& text)
    {
        m_full = text;
        setAccessibleName(text);
        elide();
    }
    QString fullText() const { return m_full; }
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }
    QSize sizeHint() const override { return {fontMetrics().horizontalAdvance(m_full), QLabel::sizeHint().height()}; }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QLabel::resizeEvent(event);
        elide();
    }

private:
    void elide() { setText(fontMetrics().elidedText(m_full, Qt::ElideMiddle, std::max(0, width()))); }
    QString m_full;
};

}  // namespace

QString SearchStatusText::searching()
{
    return L::text("explorer.search.searching");
}

QString SearchStatusText::engine(const explorer::SearchEngineKind& kind)
{
    return L::string(explorer::SearchStatus::key(kind));
}

QString SearchStatusText::progress(const explorer::SearchEngineKind& kind, const explorer::SearchProgress& progress)
{
    QString text = engine(kind) + kStatusJoin + L::text("explorer.search.progress.found").arg(progress.found);
    if (progress.currentPath) {
        const QString parent = explorer::FilePath::parent(explorer::FilePath::standardized(*progress.currentPath))
                                   .value_or(QStringLiteral("/"));
        const qsizetype slash = parent.lastIndexOf(u'/');
        QString name = FileNameCodec::displayed(parent.mid(slash + 1));
        if (name.isEmpty())
            name = QStringLiteral("/");
        if (name.size() > folderNameLimit) {
            qsizetype cut = folderNameLimit - 1;
            if (name.at(cut - 1).isHighSurrogate())
                --cut;
            name = name.left(cut) + QStringLiteral("…");
        }
        text += kStatusJoin + L::text("explorer.search.progress.folder").arg(name);
    }
    return text;
}

QString SearchStatusText::finished(const explorer::SearchEngineKind& kind, const SearchOutcome& outcome)
{
    switch (outcome.kind) {
    case SearchOutcome::Kind::completed:
        return engine(kind) + kStatusJoin + L::count("explorer.search.results", outcome.count);
    case SearchOutcome::Kind::truncated:
        return engine(kind) + kStatusJoin + L::count("explorer.search.truncated", outcome.count);
    case SearchOutcome::Kind::failed:
        return L::text("explorer.search.failed");
    case SearchOutcome::Kind::cancelled:
        break;
    }
    return L::text("explorer.search.cancelled");
}

SearchStatusView::SearchStatusView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("explorer.searchStatus"));
    QFont small = font();
    small.setPointSizeF(std::max(1.0, small.pointSizeF() - 1));

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* rowWidget = new QWidget(this);
    auto* row = new QHBoxLayout(rowWidget);
    row->setContentsMargins(10, 4, 10, 4);
    row->setSpacing(8);

    m_spinner = new QProgressBar(rowWidget);
    m_spinner->setObjectName(QStringLiteral("explorer.searchStatus.spinner"));
    m_spinner->setRange(0, 0);
    m_spinner->setTextVisible(false);
    m_spinner->setFixedSize(32, 12);
    m_spinner->hide();
    row->addWidget(m_spinner);

    auto* status = new MiddleElidedLabel(rowWidget);
    m_status = status;
    m_status->setObjectName(QStringLiteral("explorer.searchStatus.text"));
    m_status->setFont(small);
    m_status->setForegroundRole(QPalette::PlaceholderText);
    m_status->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(m_status, 1);

    m_cancel = new QPushButton(rowWidget);
    m_cancel->setObjectName(QStringLiteral("explorer.searchStatus.cancel"));
    m_cancel->setFlat(true);
    m_cancel->setFont(small);
    m_cancel->hide();
    row->addWidget(m_cancel);
    connect(m_cancel, &QPushButton::clicked, this, &SearchStatusView::cancelRequested);

    m_exit = new QPushButton(rowWidget);
    m_exit->setObjectName(QStringLiteral("explorer.searchStatus.exit"));
    m_exit->setFlat(true);
    m_exit->setFont(small);
    row->addWidget(m_exit);
    connect(m_exit, &QPushButton::clicked, this, &SearchStatusView::exitRequested);

    outer->addWidget(rowWidget);
    m_separator = new QFrame(this);
    m_separator->setFrameShape(QFrame::HLine);
    m_separator->setFrameShadow(QFrame::Sunken);
    outer->addWidget(m_separator);
    applyLanguage();
    setAccessibleName(L::text("explorer.search.status.accessibility"));
    QWidget::hide();
}

void SearchStatusView::applyLanguage()
{
    m_cancel->setText(L::text("explorer.search.cancel"));
    m_cancel->setAccessibleName(m_cancel->text());
    m_exit->setText(L::text("explorer.search.exit"));
    m_exit->setAccessibleName(m_exit->text());
    setAccessibleName(L::text("explorer.search.status.accessibility"));
}

void SearchStatusView::show(const QString& text, bool running, bool cancellable)
{
    m_text = text;
    static_cast<MiddleElidedLabel*>(m_status)->setFullText(text);
    m_cancel->setVisible(cancellable);
    m_spinner->setVisible(running);
    QWidget::show();
}

void SearchStatusView::hide()
{
    if (isHidden())
        return;
    QWidget::hide();
    m_spinner->hide();
    m_cancel->hide();
    m_text.clear();
    static_cast<MiddleElidedLabel*>(m_status)->setFullText({});
}

QString SearchStatusView::text() const
{
    return m_text;
}

bool SearchStatusView::isRunning() const
{
    return !m_spinner->isHidden();
}

}  // namespace qv::explorerapp

#include "moc_SearchStatusView.cpp"
