// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/lazyicons.h"

#include <QApplication>
#include <QIconEngine>
#include <QPointer>
#include <QProxyStyle>

#include <optional>

namespace {

// A standard icon of `style` that is looked up at its first use.
class LazyStandardIconEngine : public QIconEngine
{
public:
    LazyStandardIconEngine(QStyle *style, QStyle::StandardPixmap which)
        : style(style)
        , which(which)
    { }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        // Each request goes to the real icon, which real() looks up on the first of them.
        real().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return real().pixmap(size, 1.0, mode, state);
    }
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state,
                         qreal scale) override
    {
        // The logical size is passed with the scale, so a 32-pixel request at scale 2 asks for a
        // 16-unit icon drawn at 2x.
        return real().pixmap(size / scale, scale, mode, state);
    }
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return real().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return real().availableSizes(mode, state);
    }
    // Even asking whether the icon is null triggers the lookup.
    bool isNull() override { return real().isNull(); }
    QString key() const override { return QStringLiteral("VK280LazyStandardIcon"); }
    // A copy shares the style pointer and any icon already fetched; one made before the first use
    // fetches its own.
    QIconEngine *clone() const override { return new LazyStandardIconEngine(*this); }

private:
    const QIcon &real()
    {
        // The style is held through QPointer, so a style deleted before the first use yields a
        // null icon rather than a call on a dead object.
        if (!icon)
            icon = style ? style->standardIcon(which) : QIcon();
        return *icon;
    }

    QPointer<QStyle> style;
    QStyle::StandardPixmap which;
    std::optional<QIcon> icon;
};

class LazyIconStyle : public QProxyStyle
{
public:
    using QProxyStyle::QProxyStyle;

    QIcon standardIcon(StandardPixmap which, const QStyleOption *option,
                       const QWidget *widget) const override
    {
        // Asked for without an option, the icon depends on nothing the engine could not ask
        // again later.
        if (!option
            && (which == SP_ToolBarHorizontalExtensionButton
                || which == SP_ToolBarVerticalExtensionButton))
            return QIcon(new LazyStandardIconEngine(baseStyle(), which));
        // Every other icon, and these two when an option is given, comes from the style at once.
        return QProxyStyle::standardIcon(which, option, widget);
    }
};

} // namespace

void InstallLazyStandardIcons()
{
    // The proxy is built from the current style's name, so it wraps a fresh instance of the same
    // style; QApplication takes ownership of it.
    QApplication::setStyle(new LazyIconStyle(QApplication::style()->name()));
}
