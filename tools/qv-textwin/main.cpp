// A test client on Qt: one window with one line edit, to receive pastes, keys and drops. Never installed.
//
//   qv-textwin [options]
//     --class INSTANCE,CLASS  WM_CLASS (default "qv-textwin,QvTextwin"); a single NAME is both parts
//     --title T               window title (default "qv-textwin")
//     --text T                the line edit's text at the start
//     --log-keys              report every key press
//     --accept-drops          take drops and report what they carry
//     --drop-types T1,T2      with --accept-drops, read only these types of a drop
//
// Prints one line per event on stdout, flushed at once; texts and paths are JSON strings:
//   window XID              the window is shown
//   text "T"                the line edit's text changed
//   focus-in, focus-out     the line edit got or lost the keyboard focus (keys reach it only in between)
//   key 0xKEYSYM 0xSTATE    a key was pressed (X keysym, X modifier state)
//   drag-enter, drag-move   with --accept-drops, a drag entered or moved over the line edit (a source sends its
//                           next move only once it heard the answer to the last)
//   drop TYPE SHA256 BYTES  a drop carried TYPE
//   file "PATH" MODE SHA256 a file of a dropped text/uri-list (MODE in octal; "missing" when it cannot be read)
//   dropped N               the drop is over, N types read

#include <cstdio>

#include <sys/stat.h>

#include <QApplication>
#include <QCryptographicHash>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFocusEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QUrl>
#include <QVBoxLayout>
#include <QWidget>

#include <xcb/xcb.h>

#include "Platform/FileNameCodec.h"

namespace {

void say(const QByteArray& line)
{
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

QByteArray quoted(const QString& text)
{
    // A JSON array of one string, without its brackets.
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

QByteArray sha256(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

struct Options {
    QByteArray wmClass = QByteArray("qv-textwin\0QvTextwin\0", 21);
    QString title = QStringLiteral("qv-textwin");
    QString text;
    bool logKeys = false;
    bool acceptDrops = false;
    QStringList dropTypes;
};

class TextEdit final : public QLineEdit {
public:
    TextEdit(const Options& options, QWidget* parent) : QLineEdit(parent), m_options(options)
    {
        setAcceptDrops(options.acceptDrops);
    }

protected:
    void focusInEvent(QFocusEvent* event) override
    {
        say("focus-in");
        QLineEdit::focusInEvent(event);
    }
    void focusOutEvent(QFocusEvent* event) override
    {
        say("focus-out");
        QLineEdit::focusOutEvent(event);
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        if (m_options.logKeys)
            say("key 0x" + QByteArray::number(event->nativeVirtualKey(), 16) + " 0x"
                + QByteArray::number(event->nativeModifiers(), 16));
        QLineEdit::keyPressEvent(event);
    }
    void dragEnterEvent(QDragEnterEvent* event) override
    {
        if (!m_options.acceptDrops)
            return;
        say("drag-enter");
        event->acceptProposedAction();
    }
    void dragMoveEvent(QDragMoveEvent* event) override
    {
        if (!m_options.acceptDrops)
            return;
        say("drag-move");
        event->acceptProposedAction();
    }
    void dropEvent(QDropEvent* event) override
    {
        if (!m_options.acceptDrops)
            return;
        const QMimeData* data = event->mimeData();
        int read = 0;
        for (const QString& type : data->formats()) {
            if (!m_options.dropTypes.isEmpty() && !m_options.dropTypes.contains(type))
                continue;
            const QByteArray bytes = data->data(type);
            ++read;
            say("drop " + type.toUtf8() + ' ' + sha256(bytes) + ' ' + QByteArray::number(bytes.size()));
            if (type == u"text/uri-list")
                reportFiles(bytes);
        }
        event->acceptProposedAction();
        say("dropped " + QByteArray::number(read));
    }

private:
    static void reportFiles(const QByteArray& uriList)
    {
        for (const QByteArray& line : uriList.split('\n')) {
            const QUrl url = QUrl::fromEncoded(line.trimmed());
            if (!url.isLocalFile())
                continue;
            const QString path = url.toLocalFile();
            struct stat st {};
            QFile file(path);
            if (::lstat(qv::FileNameCodec::encode(path).constData(), &st) != 0 || !file.open(QIODevice::ReadOnly)) {
                say("file " + quoted(path) + " missing");
                continue;
            }
            say("file " + quoted(path) + " 0" + QByteArray::number(st.st_mode & 07777, 8) + ' '
                + sha256(file.readAll()));
        }
    }

    const Options& m_options;
};

std::optional<Options> parse(const QStringList& args)
{
    Options o;
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == u"--class" && hasValue) {
            const QStringList parts = args[++i].split(u',');
            const QByteArray instance = parts.value(0).toUtf8();
            const QByteArray klass = parts.size() > 1 ? parts[1].toUtf8() : instance;
            o.wmClass = instance + '\0' + klass + '\0';
        } else if (a == u"--title" && hasValue) {
            o.title = args[++i];
        } else if (a == u"--text" && hasValue) {
            o.text = args[++i];
        } else if (a == u"--log-keys") {
            o.logKeys = true;
        } else if (a == u"--accept-drops") {
            o.acceptDrops = true;
        } else if (a == u"--drop-types" && hasValue) {
            o.dropTypes = args[++i].split(u',', Qt::SkipEmptyParts);
        } else {
            std::fprintf(stderr, "qv-textwin: unknown or incomplete option %s\n", qPrintable(a));
            return std::nullopt;
        }
    }
    return o;
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const auto options = parse(app.arguments());
    if (!options)
        return 2;
    auto* x11 = app.nativeInterface<QNativeInterface::QX11Application>();
    if (!x11) {
        std::fprintf(stderr, "qv-textwin: needs an X display\n");
        return 1;
    }

    QWidget window;
    window.setObjectName(QStringLiteral("textWindow"));
    window.setAccessibleName(options->title);
    window.setWindowTitle(options->title);
    auto* layout = new QVBoxLayout(&window);
    auto* edit = new TextEdit(*options, &window);
    edit->setObjectName(QStringLiteral("textField"));
    edit->setAccessibleName(QStringLiteral("Text"));
    edit->setText(options->text);
    layout->addWidget(edit);
    window.resize(360, 80);
    QObject::connect(edit, &QLineEdit::textChanged, edit, [](const QString& text) { say("text " + quoted(text)); });

    // WM_CLASS before the window is mapped, so that the window manager and the window service read the chosen one.
    const auto id = quint32(window.winId());
    xcb_connection_t* c = x11->connection();
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                        quint32(options->wmClass.size()), options->wmClass.constData());
    xcb_flush(c);
    window.show();
    edit->setFocus();
    say("window " + QByteArray::number(id));
    return app.exec();
}
