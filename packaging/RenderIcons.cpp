// Renders the scalable icon into the fixed sizes of the hicolor theme at build time:
// nimbra-render-icons ICON.svg OUTPUT_FOLDER NAME SIZE...
// writes OUTPUT_FOLDER/<SIZE>x<SIZE>/apps/NAME.png for every size.

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QTextStream>

int main(int argc, char* argv[])
{
    QTextStream err(stderr);
    // The program's own name plus at least four arguments. Wrong usage returns 2, a file that
    // cannot be read or written returns 1.
    if (argc < 5) {
        err << "usage: nimbra-render-icons ICON.svg OUTPUT_FOLDER NAME SIZE...\n";
        return 2;
    }
    QSvgRenderer svg(QString::fromLocal8Bit(argv[1]));
    if (!svg.isValid()) {
        err << "cannot read " << argv[1] << '\n';
        return 1;
    }
    const QDir output(QString::fromLocal8Bit(argv[2]));
    const QString name = QString::fromLocal8Bit(argv[3]);
    // Sizes are handled in order, so a bad one ends the run after the icons before it have been
    // written.
    for (int i = 4; i < argc; ++i) {
        bool number = false;
        // toInt clears the flag for text such as "48px" and for numbers that overflow an int.
        const int size = QString::fromLatin1(argv[i]).toInt(&number);
        if (!number || size <= 0) {
            err << "not a size: " << argv[i] << '\n';
            return 2;
        }
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds uninitialised pixels, which would show wherever the drawing leaves
        // gaps.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        svg.render(&painter);
        // Finishes the painting before the image is saved.
        painter.end();
        const QString folder = QStringLiteral("%1x%1/apps").arg(size);
        const QString path = output.filePath(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
        // mkpath creates missing parents and also succeeds when the folder exists.
        if (!output.mkpath(folder) || !image.save(path)) {
            err << "cannot write " << path << '\n';
            return 1;
        }
    }
    return 0;
}
