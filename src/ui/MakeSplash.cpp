// Build tool: renders the splash picture drawing into "splash.bmp".
// Usage: make_splash DRAWING.svg OUT.bmp
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdio>

// Loads the drawing with Qt's SVG renderer, paints it at its own default size and saves the
// result; the exit code is 2 for wrong arguments, 1 for an unreadable drawing or a failed save, 0
// otherwise.
int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 3) {
        std::fputs("Usage: make_splash DRAWING.svg OUT.bmp\n", stderr);
        return 2;
    }
    QSvgRenderer drawing(args[1]);
    if (!drawing.isValid()) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(args[1]));
        return 1;
    }
    QImage picture(drawing.defaultSize(), QImage::Format_RGB32);
    // A new QImage holds undefined pixels, which would show through the drawing's transparent
    // parts.
    picture.fill(Qt::white);
    QPainter painter(&picture);
    drawing.render(&painter);
    painter.end();
    if (!picture.convertToFormat(QImage::Format_RGB888).save(args[2], "BMP")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(args[2]));
        return 1;
    }
    return 0;
}
