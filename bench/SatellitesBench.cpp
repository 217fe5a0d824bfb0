// The default application of a MIME type over 500 fixture desktop entries, as the default-handler registrar looks
// it up, against `gio mime TYPE` on the same folders in the same iteration. Cold: a new library reads every entry,
// as gio does in each run; warm: the registrar's held library, whose index is read again only when a folder changed.
#include <cstdlib>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "Platform/ApplicationLibrary.h"
#include "Platform/FileNameCodec.h"
#include "SideBySide.h"

namespace {

using qv::platform::ApplicationLibrary;

constexpr int kEntries = 500;

void write(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(path.section(u'/', 0, -2));
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
}

// Fixture folders: 500 system entries, each opening a type of its own and plain text, a system list naming the
// default of plain text, and a user list; the process's XDG variables point at them, for gio.
struct Folders {
    QTemporaryDir root;
    QString config = root.filePath(QStringLiteral("config"));
    QString systemConfig = root.filePath(QStringLiteral("xdg"));
    QString data = root.filePath(QStringLiteral("data"));
    QString systemData = root.filePath(QStringLiteral("share"));

    Folders()
    {
        for (int i = 0; i < kEntries; ++i) {
            const QByteArray n = QByteArray::number(i);
            write(systemData + QStringLiteral("/applications/org.example.App%1.desktop").arg(i),
                  "[Desktop Entry]\nType=Application\nName=App " + n
                      + "\nExec=true %F\nMimeType=application/x-quorvelle-bench-" + n + ";text/plain;\n");
        }
        write(systemConfig + QStringLiteral("/mimeapps.list"),
              "[Default Applications]\ntext/plain=org.example.App250.desktop\n");
        write(config + QStringLiteral("/mimeapps.list"), "[Added Associations]\nimage/png=org.example.App1.desktop;\n");
        QDir().mkpath(data + QStringLiteral("/applications"));
        QFile::link(QStringLiteral("/usr/share/mime"), systemData + QStringLiteral("/mime"));
        ::setenv("XDG_CONFIG_HOME", qv::FileNameCodec::encode(config).constData(), 1);
        ::setenv("XDG_CONFIG_DIRS", qv::FileNameCodec::encode(systemConfig).constData(), 1);
        ::setenv("XDG_DATA_HOME", qv::FileNameCodec::encode(data).constData(), 1);
        ::setenv("XDG_DATA_DIRS", qv::FileNameCodec::encode(systemData).constData(), 1);
        ::unsetenv("XDG_CURRENT_DESKTOP");
    }

    ApplicationLibrary::Folders library() const { return {{data, systemData}, {config, systemConfig}, {}}; }
};

Folders& folders()
{
    static Folders f;
    return f;
}

double gio(const char* type)
{
    return qv::bench::runTool({"gio", "mime", type});
}

void BM_DefaultLookupCold(benchmark::State& state)
{
    const auto where = folders().library();
    qv::bench::sideBySide(
        state,
        [&] {
            ApplicationLibrary library(where);
            library.refresh();
            const auto entry = library.defaultFor(QStringLiteral("text/plain"));
            return entry && entry->id == QLatin1String("org.example.App250");
        },
        [] { return gio("text/plain"); });
}
BENCHMARK(BM_DefaultLookupCold)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_DefaultLookupWarm(benchmark::State& state)
{
    ApplicationLibrary library(folders().library());
    library.refresh();
    qv::bench::sideBySide(
        state,
        [&] {
            library.refresh();
            const auto entry = library.defaultFor(QStringLiteral("text/plain"));
            return entry && entry->id == QLatin1String("org.example.App250");
        },
        [] { return gio("text/plain"); });
}
BENCHMARK(BM_DefaultLookupWarm)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    folders();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
