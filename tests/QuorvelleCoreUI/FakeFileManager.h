#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

namespace qv::test {

/// Records what a file manager is asked to show.
class FakeFileManager final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    QList<QStringList> shown;

public Q_SLOTS:
    void ShowItems(const QStringList& uris, const QString& startupId)
    {
        Q_UNUSED(startupId);
        shown.append(uris);
    }
};

}  // namespace qv::test
