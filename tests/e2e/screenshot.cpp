// SPDX-License-Identifier: GPL-3.0-or-later
// vk280-screenshot [--crop] FILE.png: saves the whole X screen, for `make demo` under Xvfb, where
// no desktop screenshot program is at hand. With --crop only the part that differs from the
// screen's top left pixel (the bare background of an Xvfb started with -br): the windows.
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

#include <cstdio>
#include <cstring>

namespace {
// The smallest rectangle holding every pixel that differs from the top left one; the whole
// picture when none does.
QRect Foreground(const QImage &picture)
{
    const QRgb background = picture.pixel(0, 0);
    QRect found;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            if (picture.pixel(x, y) != background)
                found |= QRect(x, y, 1, 1);
        }
    }
    return found.isEmpty() ? picture.rect() : found;
}
} // namespace

int main(int argc, char *argv[])
{
    const bool crop = argc == 3 && std::strcmp(argv[1], "--crop") == 0;
    if (argc != 2 && !crop) {
        std::fprintf(stderr, "usage: vk280-screenshot [--crop] FILE.png\n");
        return 2;
    }
    const char *file = argv[argc - 1];
    QGuiApplication app(argc, argv);
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen) {
        std::fprintf(stderr, "vk280-screenshot: no screen\n");
        return 1;
    }
    QImage picture = screen->grabWindow(0).toImage();
    if (crop && !picture.isNull())
        picture = picture.copy(Foreground(picture));
    if (picture.isNull() || !picture.save(QString::fromLocal8Bit(file))) {
        std::fprintf(stderr, "vk280-screenshot: cannot save %s\n", file);
        return 1;
    }
    return 0;
}
