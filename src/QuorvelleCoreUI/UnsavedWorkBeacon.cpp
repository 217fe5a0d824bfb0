#include "QuorvelleCoreUI/UnsavedWorkBeacon.h"

#include <unistd.h>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QWidget>

#include "QuorvelleCore/Bus/ApplicationIdentity.h"
#include "QuorvelleCore/Documents/UnsavedWorkLedger.h"
#include "QuorvelleCore/Foundation/MainThread.h"
#include "QuorvelleCore/Settings/KeyValueStore.h"
#include "QuorvelleCore/Settings/UserDefaults.h"

namespace qv {

namespace {

UnsavedWorkBeacon* g_shared = nullptr;

}  // namespace

UnsavedWorkBeacon::UnsavedWorkBeacon(QString bundleID, std::shared_ptr<KeyValueStore> store, BusyTest isBusy)
    : m_bundleID(std::move(bundleID)), m_store(std::move(store)), m_isBusy(std::move(isBusy))
{
}

void UnsavedWorkBeacon::start(std::shared_ptr<KeyValueStore> store, BusyTest isBusy)
{
    QV_ASSERT_MAIN_THREAD();
    const QString bundleID = ApplicationIdentity::processBundleIdentifier();
    if (g_shared || bundleID.isEmpty() || !QCoreApplication::instance())
        return;
    if (!store)
        store = KeyValueStore::rerur();
    // Lives as long as the application object.
    g_shared = new UnsavedWorkBeacon(bundleID, std::move(store), std::move(isBusy));
    g_shared->setParent(QCoreApplication::instance());
    if (auto* dispatcher = QAbstractEventDispatcher::instance())
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, g_shared, &UnsavedWorkBeacon::evaluate);
    connect(qApp, &QCoreApplication::aboutToQuit, g_shared, &UnsavedWorkBeacon::withdraw);
    g_shared->evaluate();
}

UnsavedWorkBeacon::~UnsavedWorkBeacon()
{
    if (g_shared == this)
        g_shared = nullptr;
}

void UnsavedWorkBeacon::evaluateNow()
{
    if (g_shared)
        g_shared->evaluate();
}

void UnsavedWorkBeacon::withdraw()
{
    if (!g_shared)
        return;
    g_shared->m_withdrawn = true;
    g_shared->m_declared = false;
    UnsavedWorkLedger::record(false, g_shared->m_bundleID, qint32(::getpid()), *g_shared->m_store);
}

void UnsavedWorkBeacon::evaluate()
{
    if (m_withdrawn)
        return;
    bool busy = false;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isWindowModified()) {
            busy = true;
            break;
        }
    }
    if (!busy && m_isBusy)
        busy = m_isBusy();
    if (!m_declared || *m_declared != busy)
        publish(busy);
}

void UnsavedWorkBeacon::publish(bool busy)
{
    m_declared = busy;
    UnsavedWorkLedger::record(busy, m_bundleID, qint32(::getpid()), *m_store);
}

}  // namespace qv

#include "moc_UnsavedWorkBeacon.cpp"
