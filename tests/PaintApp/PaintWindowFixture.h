#pragma once

// A shown paint window for the tests of its commands and files: its questions scripted, its frames in memory, and
// a folder of its own for files.

#include <gtest/gtest.h>

#include <memory>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPromise>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>

#include "Common/WaitUntil.h"
#include "PaintApp/DroppedImageSource.h"
#include "PaintApp/PaintDocument.h"
#include "PaintApp/PaintDocumentWindow.h"
#include "PaintApp/PaintPasteboard.h"
#include "PaintApp/PaintWindowController.h"
#include "PaintText/QtTextRenderer.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCore/Settings/InMemoryStore.h"
#include "QuorvelleCoreUI/FilePromiseReceiver.h"
#include "QuorvelleCoreUI/WindowFrames.h"
#include "ScriptedPaintQuestions.h"

namespace qv::paintapp::test {

inline QString text(const char* key)
{
    return qv::L::string(QString::fromLatin1(key));
}

/// An answer ready at once.
template <class T>
QCoro::Task<T> reply(T value)
{
    co_return value;
}

/// An answer the test gives later.
template <class T>
struct Pending {
    std::shared_ptr<QPromise<T>> promise = [] {
        auto p = std::make_shared<QPromise<T>>();
        p->start();
        return p;
    }();
    QCoro::Task<T> wait() { co_return co_await promise->future(); }
    void answer(T value)
    {
        promise->addResult(value);
        promise->finish();
    }
};

/// A dropped image's data that arrives as a file when the test says so, or fails, or never comes.
class ScriptedPromise final : public qv::FilePromiseReceiver {
public:
    QStringList fileTypes() const override { return {QStringLiteral("image/jpeg")}; }
    void receivePromisedFiles(const QString& into, Reader reader) override
    {
        folder = into;
        this->reader = std::move(reader);
    }
    void deliver(const QByteArray& bytes)
    {
        const QString path = QDir(folder).filePath(QStringLiteral("dropped.jpg"));
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
        file.close();
        reader(path, std::nullopt);
    }
    QString folder;
    Reader reader;
};

class PaintWindowFixture : public testing::Test {
public:
    void SetUp() override { qv::WindowFrames::setStore(frames); }
    void TearDown() override
    {
        controller.reset();
        qv::WindowFrames::setStore(nullptr);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    /// A window shown on `canvas`, in place of the one before (which goes once the new one stands); its progress
    /// panel never appears on its own. The questions are `asked` when given, else the scripted ones.
    void show(qv::paint::Canvas canvas, const qv::paint::PaintSettings& settings = {},
              std::shared_ptr<PaintPasteboard> pasteboard = nullptr,
              std::shared_ptr<PaintWindowQuestions> asked = nullptr)
    {
        controller = std::make_unique<PaintWindowController>(
            std::make_unique<PaintDocument>(std::move(canvas), 50, renderer), settings, std::move(pasteboard),
            asked ? std::move(asked) : questions, [this](const QString& path) { return readDocument(path); });
        controller->setProgressDelay(std::nullopt);
        controller->window()->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(controller->window()));
    }

    PaintDocument& doc() const { return controller->document(); }
    QString path(const QString& name) const { return folder.filePath(name); }
    QString write(const QString& name, const QByteArray& bytes)
    {
        QFile file(path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }
    void openAndWait(const QString& file)
    {
        bool done = false;
        (void)[](PaintWindowController * c, QString p, bool* d)->QCoro::Task<>
        {
            co_await c->open(QUrl::fromLocalFile(p));
            *d = true;
        }
        (controller.get(), file, &done);
        ASSERT_TRUE(qv::test::waitUntil([&] { return done; }));
    }
    /// Starts an operation that runs until `endHeldOperation`: image data dropped from another program that never
    /// arrives. On a clean untitled document it is an opening; on a changed one, a paste.
    void beginHeldOperation()
    {
        held = std::make_shared<ScriptedPromise>();
        controller->setPromiseDeadline(std::nullopt);
        controller->handleDrop(DroppedImageSource{DroppedImageSource::Promise{held, paint::ImageFormat::jpeg}});
        ASSERT_TRUE(qv::test::waitUntil([&] { return !held->folder.isEmpty(); }));
        ASSERT_TRUE(controller->isBusy());
        ASSERT_NE(controller->busyTask(), nullptr);
    }
    /// The held data fails to arrive; waits until the window is no longer busy.
    void endHeldOperation()
    {
        ASSERT_TRUE(held && held->reader);
        held->reader(std::nullopt, QStringLiteral("the test ended it"));
        held.reset();
        ASSERT_TRUE(qv::test::waitUntil([&] { return !controller->busyTask(); }));
    }

    /// A pencil dot in the primary colour; a dot that changes no pixel leaves the document clean.
    void dirty(qv::paint::PixelPoint at = {1, 1})
    {
        doc().selectTool(qv::paint::PaintToolKind::pencil);
        doc().mouseDown(at, false, 1);
        doc().mouseUp(at);
    }

    qv::painttext::QtTextRenderer renderer;
    std::shared_ptr<qv::InMemoryStore> frames = std::make_shared<qv::InMemoryStore>();
    std::shared_ptr<ScriptedPaintQuestions> questions = std::make_shared<ScriptedPaintQuestions>();
    std::unique_ptr<PaintWindowController> controller;
    std::shared_ptr<ScriptedPromise> held;
    /// What the window's file reads go through; a test that holds an opening replaces it before opening.
    PaintWindowController::DocumentReader readDocument = [](const QString& path) {
        return qv::image::PaintFile::readDocument(path);
    };
    QTemporaryDir folder;
};

}  // namespace qv::paintapp::test
