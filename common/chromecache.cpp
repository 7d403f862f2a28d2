// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/chromecache.h"

#include <QApplication>
#include <QGroupBox>
#include <QHash>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QProxyStyle>
#include <QSet>
#include <QStyleFactory>
#include <QStyleOption>

#include <array>
#include <functional>

namespace {

// Room for every frame look of the main window's panels in each of their states; past it (a
// window resized over and over) the pictures are drawn anew.
constexpr qint64 MaxPictureBytes = 16 * 1024 * 1024;
// Looks met once and not yet kept; past this many (sizes passed through while a window is
// resized) the record starts again.
constexpr qsizetype MaxLooksSeenOnce = 256;
constexpr double InchesPerMeter = 0.0254;
constexpr int PaletteGroups = 3; // active, disabled, inactive
constexpr std::size_t PaletteEntries = std::size_t(PaletteGroups) * QPalette::NColorRoles;

// A brush by what it paints. A pattern is its style and colour; a texture (the hatching of a
// stale value, made anew each time) its pixels; a gradient keys by the palette's identity.
quint64 brushKey(const QBrush &brush, const QPalette &palette)
{
    const quint64 style = quint64(brush.style()) << 32;
    if (brush.style() <= Qt::DiagCrossPattern)
        return style | brush.color().rgba();
    if (brush.style() == Qt::TexturePattern) {
        const QImage texture = brush.textureImage();
        return style
            ^ qHashMulti(0, texture.width(), texture.height(), int(texture.format()),
                         qHashBits(texture.constBits(), size_t(texture.sizeInBytes())));
    }
    return quint64(palette.cacheKey());
}

std::array<quint64, PaletteEntries> coloursOf(const QPalette &palette)
{
    std::array<quint64, PaletteEntries> colours {};
    std::size_t at = 0;
    for (int group = 0; group < PaletteGroups; ++group)
        for (int role = 0; role < QPalette::NColorRoles; ++role) {
            const QBrush &brush
                = palette.brush(QPalette::ColorGroup(group), QPalette::ColorRole(role));
            colours[at++] = brushKey(brush, palette);
        }
    return colours;
}

// Everything a frame's picture is drawn from; equal keys give equal pictures.
struct PictureKey
{
    int element = 0;
    QSize size;
    int state = 0;
    int direction = 0;
    // The colours themselves: a palette set anew with the same colours (a slave box turning back
    // to its colour) draws the same picture, though its cache key differs.
    std::array<quint64, PaletteEntries> palette {};
    qreal ratio = 1;
    int dpi = 0;
    QFont font;
    std::array<int, 7> details {};
    QString text;

    bool operator==(const PictureKey &) const = default;
};

size_t qHash(const PictureKey &key, size_t seed = 0)
{
    return qHashMulti(seed, key.element, key.size.width(), key.size.height(), key.state,
                      qHashRange(key.palette.begin(), key.palette.end()), key.text);
}

class ChromeCacheStyle : public QProxyStyle
{
public:
    using QProxyStyle::QProxyStyle;

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget) const override
    {
        if (element != PE_PanelLineEdit) {
            QProxyStyle::drawPrimitive(element, option, painter, widget);
            return;
        }
        PictureKey key = keyOf(int(element), option, painter);
        const auto *frame = qstyleoption_cast<const QStyleOptionFrame *>(option);
        if (frame)
            key.details = { frame->lineWidth, frame->midLineWidth, int(frame->features),
                            int(frame->frameShape) };
        drawCached(key, option, painter, [&](const QRect &rect, QPainter *into) {
            if (frame) {
                QStyleOptionFrame local(*frame);
                local.rect = rect;
                baseStyle()->drawPrimitive(element, &local, into, widget);
            } else {
                QStyleOption local(*option);
                local.rect = rect;
                baseStyle()->drawPrimitive(element, &local, into, widget);
            }
        });
    }

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option,
                            QPainter *painter, const QWidget *widget) const override
    {
        const auto *box = qstyleoption_cast<const QStyleOptionGroupBox *>(option);
        if (control != CC_GroupBox || !box) {
            QProxyStyle::drawComplexControl(control, option, painter, widget);
            return;
        }
        // Complex controls numbered apart from the primitive elements. Only the frame comes
        // from a picture: the title is drawn as text, so it renders exactly as anywhere else
        // whatever the screen's resolution.
        QStyleOptionGroupBox frame(*box);
        frame.subControls &= SC_GroupBoxFrame;
        PictureKey key = keyOf(-1 - int(control), &frame, painter);
        key.details = { int(box->textAlignment),
                        box->lineWidth,
                        box->midLineWidth,
                        int(box->features),
                        int(frame.subControls),
                        0,
                        0 };
        key.text = box->text;
        drawCached(key, &frame, painter, [&](const QRect &rect, QPainter *into) {
            QStyleOptionGroupBox local(frame);
            local.rect = rect;
            baseStyle()->drawComplexControl(control, &local, into, widget);
        });
        QStyleOptionGroupBox rest(*box);
        rest.subControls &= ~SC_GroupBoxFrame;
        if (rest.subControls)
            baseStyle()->drawComplexControl(control, &rest, painter, widget);
    }

    qint64 bytesHeld() const { return pictureBytes; }

private:
    // What every look depends on: its size and state, its colours and the font it is drawn in.
    static PictureKey keyOf(int element, const QStyleOption *option, const QPainter *painter)
    {
        PictureKey key;
        key.element = element;
        key.size = option->rect.size();
        key.state = int(option->state);
        key.direction = int(option->direction);
        key.palette = coloursOf(option->palette);
        key.ratio = painter->device()->devicePixelRatio();
        key.dpi = painter->device()->logicalDpiY();
        key.font = painter->font();
        return key;
    }

    void drawCached(const PictureKey &key, const QStyleOption *option, QPainter *painter,
                    const std::function<void(const QRect &, QPainter *)> &draw) const
    {
        // Under a scaling or rotating painter a picture would blur, and a frame as large as a
        // screen is not worth keeping: draw those as the style does.
        const qint64 bytes = qint64(option->rect.width() * key.ratio)
            * qint64(option->rect.height() * key.ratio) * 4;
        if (painter->transform().type() > QTransform::TxTranslate || option->rect.isEmpty()
            || bytes > MaxPictureBytes / 4) {
            draw(option->rect, painter);
            return;
        }
        auto found = pictures.constFind(key);
        if (found == pictures.constEnd()) {
            // A look is kept from its second drawing on: the first showing of a window, which
            // meets every look at once, then costs what the style's own drawing costs.
            if (!seenOnce.contains(key)) {
                if (seenOnce.size() >= MaxLooksSeenOnce)
                    seenOnce.clear();
                seenOnce.insert(key);
                draw(option->rect, painter);
                return;
            }
            seenOnce.remove(key);
            if (pictureBytes + bytes > MaxPictureBytes) {
                pictures.clear();
                pictureBytes = 0;
            }
            pictureBytes += bytes;
            // An image rather than a pixmap: it takes the target's resolution, so that point
            // sizes of the title font come out as large as on the screen.
            const QPaintDevice *target = painter->device();
            QImage picture(option->rect.size() * key.ratio, QImage::Format_ARGB32_Premultiplied);
            picture.setDevicePixelRatio(key.ratio);
            picture.setDotsPerMeterX(qRound(target->logicalDpiX() / InchesPerMeter));
            picture.setDotsPerMeterY(qRound(target->logicalDpiY() / InchesPerMeter));
            picture.fill(Qt::transparent);
            QPainter into(&picture);
            into.setFont(painter->font());
            into.setPen(painter->pen());
            into.setBrush(painter->brush());
            into.setRenderHints(painter->renderHints());
            draw(QRect(QPoint(), option->rect.size()), &into);
            into.end();
            found = pictures.insert(key, picture);
        }
        painter->drawImage(option->rect.topLeft(), *found);
    }

    mutable QHash<PictureKey, QImage> pictures;
    mutable QSet<PictureKey> seenOnce;
    mutable qint64 pictureBytes = 0;
};

} // namespace

void CacheStaticChrome(QWidget *panel)
{
    // A fresh instance of the style the application draws with, so that everything else looks
    // the same; a proxy in front of it (one that hands out icons) has no name of its own.
    const QStyle *drawing = QApplication::style();
    while (const auto *proxy = qobject_cast<const QProxyStyle *>(drawing))
        drawing = proxy->baseStyle();
    QStyle *base = QStyleFactory::create(drawing->name());
    if (!base)
        return;
    auto *style = new ChromeCacheStyle(base);
    // Owned by the panel; a widget whose style is gone falls back to the application's.
    style->setParent(panel);
    QList<QWidget *> widgets { panel };
    widgets += panel->findChildren<QWidget *>();
    for (QWidget *widget : widgets) {
        if (qobject_cast<QGroupBox *>(widget) || qobject_cast<QLineEdit *>(widget))
            widget->setStyle(style);
    }
}

qint64 CachedChromeBytes(const QWidget *panel)
{
    const auto *style
        = panel->findChild<const ChromeCacheStyle *>(QString(), Qt::FindDirectChildrenOnly);
    return style ? style->bytesHeld() : 0;
}
