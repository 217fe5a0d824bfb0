#pragma once

#include <QStringList>

namespace qv::paintapp {
class PaintDocument;
}

namespace qvctl {

/// The help of `paint doc` and `paint pixel`.
extern const char kPaintDocHelp[];
int paintDoc(const QStringList& args);
int paintPixel(const QStringList& args);
/// `paint print IMAGE --pdf OUT.pdf`: one printed page into a PDF.
extern const char kPaintPrintHelp[];
int paintPrint(const QStringList& args);
/// Runs the steps of a `paint doc` script on a document without printing; false after the error was printed.
/// One frame of the canvas view over a scripted document (help in PaintViewCommands.cpp).
extern const char kPaintViewHelp[];
int paintView(const QStringList& args);
extern const char kPaintMenuHelp[];
/// `paint menu`: the main menu and the canvas context menu, one line per item.
int paintMenu(const QStringList& args);
extern const char kPaintDropHelp[];
/// `paint drop`: a drag built from options onto the window's content, and what comes of it.
int paintDrop(const QStringList& args);
extern const char kPaintInfoHelp[];
/// `paint info`: an image file's size, format, frames and transparency.
int paintInfo(const QStringList& args);
bool runDocScript(qv::paintapp::PaintDocument& doc, const QString& scriptPath, const QString& verb);

}  // namespace qvctl
