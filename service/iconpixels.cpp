// SPDX-License-Identifier: GPL-3.0-or-later
// Build step: turns the program's PNG picture into the raw pixels that ProgramIcon() takes
// straight from the resources. Reading a PNG at start-up would make Qt look through its image
// format plugins before the first read of the module; raw pixels need no image reader.
// Layout: width and height as little-endian 32-bit numbers, then every pixel as a
// little-endian 32-bit ARGB value (Qt's non-premultiplied ARGB32), row after row.
#include <QImage>
#include <QSaveFile>
#include <QtEndian>

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: iconpixels PICTURE.png OUTPUT\n");
        return 2;
    }
    const QImage picture
        = QImage(QString::fromLocal8Bit(argv[1])).convertToFormat(QImage::Format_ARGB32);
    if (picture.isNull()) {
        std::fprintf(stderr, "iconpixels: cannot read %s\n", argv[1]);
        return 1;
    }
    QByteArray pixels(qsizetype(sizeof(quint32)) * (2 + picture.width() * picture.height()),
                      Qt::Uninitialized);
    char *at = pixels.data();
    qToLittleEndian<quint32>(quint32(picture.width()), at);
    qToLittleEndian<quint32>(quint32(picture.height()), at + sizeof(quint32));
    at += 2 * sizeof(quint32);
    for (int y = 0; y < picture.height(); ++y) {
        qToLittleEndian<quint32>(picture.constScanLine(y), picture.width(), at);
        at += qsizetype(sizeof(quint32)) * picture.width();
    }
    QSaveFile output(QString::fromLocal8Bit(argv[2]));
    if (!output.open(QIODevice::WriteOnly) || output.write(pixels) != pixels.size()
        || !output.commit()) {
        std::fprintf(stderr, "iconpixels: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
