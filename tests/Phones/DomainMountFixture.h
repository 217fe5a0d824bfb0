#pragma once

// The phones suites' mount fixture: the shared one (private folders, a registrar over them, a mount namespace per
// test), with what their tests read of modes and processes.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

#include "Common/LogCapture.h"
#include "Common/PhoneDomainMounts.h"
#include "Common/Qvctl.h"
#include "Common/WaitUntil.h"
#include "Phones/DomainRegistrar.h"
#include "Phones/ExtensionConnector.h"
#include "Phones/IdentityStore.h"
#include "Phones/PhonesService.h"
#include "PhonesCore/FakePhoneBackend.h"
#include "PhonesCore/Sleeper.h"
#include "PhonesXPC/PhonesXPCInterface.h"
#include "Platform/Pidfd.h"
#include "QuorvelleCore/Foundation/FileNameCodec.h"

namespace qv::phones {

using namespace std::chrono_literals;
using phonescore::DeviceIdentity;
using phonescore::PhoneKind;
using qv::test::phoneMountsAt;

inline QByteArray native(const QString& path)
{
    return FileNameCodec::encode(path);
}

inline mode_t modeOf(const QString& path)
{
    struct stat st {};
    return ::lstat(native(path).constData(), &st) == 0 ? (st.st_mode & 07777) : mode_t(-1);
}

inline bool ended(qint64 pid)
{
    const auto process = platform::Pidfd::open(qint32(pid));
    return !process || process->hasExited();
}

class DomainMountTest : public qv::test::PhoneDomainMountTest {};

}  // namespace qv::phones
