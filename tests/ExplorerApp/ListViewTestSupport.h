#pragma once

#include <functional>
#include <memory>

#include <QAbstractItemModelTester>
#include <QMenu>
#include <QSignalSpy>

#include "Common/LogCapture.h"
#include "Common/WaitUntil.h"
#include "ExplorerApp/ListViewController.h"
#include "ExplorerCore/FakeFileSystem.h"

namespace qv::test {

/// A listing controller over an in-memory file system, its model watched by Qt's model tester.
struct ListViewTestBench {
    std::shared_ptr<explorer::FakeFileSystem> fs = std::make_shared<explorer::FakeFileSystem>();
    std::unique_ptr<explorerapp::ListViewController> list;
    std::unique_ptr<QAbstractItemModelTester> tester;
    int shownMenus = 0;

    explicit ListViewTestBench(explorer::ThumbnailStore* thumbnails = nullptr)
    {
        explorerapp::ListViewController::Services services;
        services.fs = fs;
        services.thumbnails = thumbnails;
        list = std::make_unique<explorerapp::ListViewController>(std::move(services));
        // Menus are counted, not popped up: the offscreen platform cannot raise them.
        explorerapp::ListViewController::CommandServices commands;
        commands.showMenu = [this](QMenu* menu, const QPoint&) {
            ++shownMenus;
            menu->deleteLater();
        };
        list->setCommandServices(std::move(commands));
        list->resize(800, 600);
        tester = std::make_unique<QAbstractItemModelTester>(list->model(),
                                                            QAbstractItemModelTester::FailureReportingMode::Fatal);
    }

    /// Puts the pane on the offscreen screen, whose plugin only says that it cannot pass size hints on.
    void putOnScreen()
    {
        if (!capture)
            capture = std::make_unique<LogCapture>();
        list->QWidget::show();
        QCoreApplication::processEvents();
    }
    ~ListViewTestBench()
    {
        if (!capture)
            return;
        for (const QString& message : capture->messages())
            EXPECT_TRUE(message.contains(QStringLiteral("propagateSizeHints"))) << message.toStdString();
    }
    std::unique_ptr<LogCapture> capture;

    /// Shows the folder and waits for its listing (or failure) to be adopted.
    bool showAndWait(const QString& folder)
    {
        QSignalSpy adopted(list.get(), &explorerapp::ListViewController::listingAdopted);
        list->show(folder);
        return waitUntil([&] { return !adopted.isEmpty() && list->hasLoaded(); });
    }
    /// Waits until the newest generation has been adopted.
    bool settle()
    {
        return settleAfter([] {});
    }
    /// Makes `change`, then waits as `settle` does. Watched from before the change: a presentation in the background
    /// whose worker is done before the window's thread awaits it is adopted within the change itself.
    bool settleAfter(const std::function<void()>& change)
    {
        QSignalSpy adopted(list.get(), &explorerapp::ListViewController::listingAdopted);
        change();
        const qint64 generation = list->generation();
        if (list->rawCount() < explorerapp::kBackgroundPresentationThreshold)
            return true;
        return waitUntil([&] { return !adopted.isEmpty() && list->generation() == generation; });
    }
    QStringList names() const
    {
        QStringList out;
        for (const explorer::FileEntry& entry : list->entries())
            out.append(entry.name);
        return out;
    }
};

}  // namespace qv::test
