// The viewer's command line.
#pragma once

#include <QString>
#include <QStringList>

namespace pw::viewer {

struct ViewerArguments {
    QString BookPath;  // empty: the book behind the running program
    QString Page;  // entry to open first instead of the start page
    QString RenderPath;  // PNG to render the first page into, then exit
    bool RenderWindow = false;  // render the whole window, not only the page
    bool IgnoreSignature = false;  // open the book even though its signature fails
    bool Help = false;
    bool Version = false;
};

// Parses the arguments after the program name:
//   [BOOK] [--page ENTRY] [--render FILE.png | --render-window FILE.png]
//   [--ignore-signature] [--help] [--version]
// Throws Error with a message for the reader on unknown options, a missing
// value or more than one book.
ViewerArguments ParseViewerArguments(const QStringList& arguments);

// The text --help prints.
QString ViewerUsage(const QString& programName);

}  // namespace pw::viewer
