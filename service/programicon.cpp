// SPDX-License-Identifier: GPL-3.0-or-later
#include "service/programicon.h"

#include <QImage>
#include <QPixmap>
#include <QResource>
#include <QtEndian>

QIcon ProgramIcon()
{
    // Raw pixels made from packaging/vk280_view.png at build time (service/iconpixels.cpp): a PNG
    // read here would send Qt through its image format plugins while the tool starts.
    const QByteArray pixels
        = QResource(QStringLiteral(":/packaging/vk280_view.argb")).uncompressedData();
    constexpr qsizetype HeaderBytes = 2 * sizeof(quint32);
    if (pixels.size() < HeaderBytes)
        return {};
    const int width = int(qFromLittleEndian<quint32>(pixels.constData()));
    const int height = int(qFromLittleEndian<quint32>(pixels.constData() + sizeof(quint32)));
    if (pixels.size() != HeaderBytes + qsizetype(sizeof(quint32)) * width * height)
        return {};
    QImage picture(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y)
        qFromLittleEndian<quint32>(pixels.constData() + HeaderBytes
                                       + qsizetype(sizeof(quint32)) * width * y,
                                   width, picture.scanLine(y));
    return QIcon(QPixmap::fromImage(picture));
}
