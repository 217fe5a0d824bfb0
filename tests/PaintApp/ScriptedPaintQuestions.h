#pragma once

#include <functional>
#include <optional>

#include <QStringList>

#include "PaintApp/PaintWindowQuestions.h"

namespace qv::paintapp::test {

/// The window's questions answered by the test. Each question is recorded in `asked` (its kind, then its words);
/// a question without a handler gets the answer that gives nothing away: cancel, no, no file.
class ScriptedPaintQuestions final : public PaintWindowQuestions {
public:
    std::function<QCoro::Task<SaveAnswer>(QString informative)> onSave;
    std::function<QCoro::Task<bool>(bool quitting)> onStopOpening;
    std::function<QCoro::Task<bool>(QString message)> onConfirm;
    std::function<QCoro::Task<>(QString message)> onError;
    std::function<std::optional<QString>()> onOpenPanel;
    std::function<QCoro::Task<std::optional<SizeAnswer>>(QString title, qv::paint::PixelSize current, bool smooth)>
        onSize;
    std::function<QCoro::Task<std::optional<qv::paint::PixelSize>>(ImagePropertiesSheet::Input input)>
        onImageProperties;
    std::function<std::optional<qv::paint::RGBA>(qv::paint::RGBA initial, AddCustomColor onAddCustom)> onEditColor;
    std::function<bool(QPrinter* printer)> onPrint;
    std::function<void(QPrinter* printer)> onPageSetup;
    /// Answers the save panel; the last request is kept in `lastSavePanel`.
    std::function<std::optional<SaveChoice>(const SavePanel& panel)> onSavePanel;
    std::function<qv::DiskChangeAnswer()> onDiskChange;
    /// Answers a screen colour pick; counted in `screenSamples`.
    std::function<QCoro::Task<std::optional<QColor>>()> onSampleScreen;
    int screenSamples = 0;
    SavePanel lastSavePanel;
    QStringList asked;
    /// Whether the window was on screen for the last question.
    bool lastHadWindow = false;

    void reset()
    {
        onSave = {};
        onStopOpening = {};
        onConfirm = {};
        onError = {};
        onOpenPanel = {};
        onSize = {};
        onImageProperties = {};
        onEditColor = {};
        onPrint = {};
        onPageSetup = {};
        onSavePanel = {};
        onDiskChange = {};
        onSampleScreen = {};
        screenSamples = 0;
        asked.clear();
    }

    QCoro::Task<SaveAnswer> askToSave(QPointer<QWidget> window, QString informative) override
    {
        asked.append(QStringLiteral("save: ") + informative);
        lastHadWindow = !window.isNull();
        if (!onSave)
            co_return SaveAnswer::cancel;
        co_return co_await onSave(informative);
    }
    QCoro::Task<bool> askToStopOpening(QPointer<QWidget> window, bool quitting) override
    {
        asked.append(quitting ? QStringLiteral("stop opening: quit") : QStringLiteral("stop opening: close"));
        lastHadWindow = !window.isNull();
        if (!onStopOpening)
            co_return false;
        co_return co_await onStopOpening(quitting);
    }
    QCoro::Task<bool> confirm(QPointer<QWidget> window, QString message, QString) override
    {
        asked.append(QStringLiteral("confirm: ") + message);
        lastHadWindow = !window.isNull();
        if (!onConfirm)
            co_return false;
        co_return co_await onConfirm(message);
    }
    QCoro::Task<> showError(QPointer<QWidget> window, QString message, std::optional<QString> informative) override
    {
        asked.append(QStringLiteral("error: ") + message
                     + (informative ? QStringLiteral(" / ") + *informative : QString()));
        lastHadWindow = !window.isNull();
        if (onError)
            co_await onError(message);
    }
    QCoro::Task<std::optional<QString>> chooseFileToOpen(QPointer<QWidget>) override
    {
        asked.append(QStringLiteral("open panel"));
        co_return onOpenPanel ? onOpenPanel() : std::nullopt;
    }
    QCoro::Task<std::optional<SizeAnswer>> askForSize(QPointer<QWidget>, QString title, qv::paint::PixelSize current,
                                                      bool showsSmooth) override
    {
        asked.append(QStringLiteral("size: ") + title);
        if (!onSize)
            co_return std::nullopt;
        co_return co_await onSize(title, current, showsSmooth);
    }
    QCoro::Task<std::optional<qv::paint::PixelSize>> askImageProperties(QPointer<QWidget> window,
                                                                        ImagePropertiesSheet::Input input) override
    {
        asked.append(QStringLiteral("image properties"));
        lastHadWindow = !window.isNull();
        if (!onImageProperties)
            co_return std::nullopt;
        co_return co_await onImageProperties(input);
    }
    QCoro::Task<bool> preparePrinter(QPointer<QWidget>, QPrinter* printer) override
    {
        asked.append(QStringLiteral("print"));
        co_return onPrint&& onPrint(printer);
    }
    QCoro::Task<> setUpPage(QPointer<QWidget>, QPrinter* printer) override
    {
        asked.append(QStringLiteral("page setup"));
        if (onPageSetup)
            onPageSetup(printer);
        co_return;
    }
    QCoro::Task<std::optional<qv::paint::RGBA>> editColor(QPointer<QWidget>, qv::paint::RGBA initial,
                                                          QList<qv::paint::RGBA>, AddCustomColor onAddCustom) override
    {
        asked.append(QStringLiteral("edit colour"));
        co_return onEditColor ? onEditColor(initial, std::move(onAddCustom)) : std::nullopt;
    }
    QCoro::Task<std::optional<SaveChoice>> chooseSaveDestination(QPointer<QWidget>, SavePanel panel) override
    {
        asked.append(QStringLiteral("save panel: ") + panel.name);
        lastSavePanel = panel;
        co_return onSavePanel ? onSavePanel(panel) : std::nullopt;
    }
    QCoro::Task<qv::DiskChangeAnswer> askAboutDiskChange(QPointer<QWidget> window, QString fileName) override
    {
        asked.append(QStringLiteral("disk changed: ") + fileName);
        lastHadWindow = !window.isNull();
        co_return onDiskChange ? onDiskChange() : qv::DiskChangeAnswer::cancel;
    }
    QCoro::Task<std::optional<QColor>> sampleScreenColor(QPointer<QWidget>) override
    {
        ++screenSamples;
        if (!onSampleScreen)
            co_return std::nullopt;
        co_return co_await onSampleScreen();
    }
};

}  // namespace qv::paintapp::test
