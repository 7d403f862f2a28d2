// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/screenfit.h"

#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

namespace {
// Set on a window whose content was put into a scroll area.
constexpr char Scrolled[] = "vk280ScrolledToFit";

// What the window system adds around the window: known once it has been shown; before that,
// a title bar and a thin border are assumed.
QMargins frameMargins(const QWidget *window)
{
    const QRect frame = window->frameGeometry();
    const QRect inside = window->geometry();
    if (frame != inside)
        return { inside.left() - frame.left(), inside.top() - frame.top(),
                 frame.right() - inside.right(), frame.bottom() - inside.bottom() };
    constexpr int Border = 4;
    const int title = window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window);
    return { Border, title + Border, Border, Border };
}

// Puts what the window shows into a scroll area, so that a window cut to the screen still
// reaches every control. Menu and status bars of a main window stay outside it.
bool scrollContent(QWidget *window)
{
    if (window->property(Scrolled).toBool())
        return true;
    auto *area = new QScrollArea;
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    if (auto *main = qobject_cast<QMainWindow *>(window)) {
        QWidget *central = main->takeCentralWidget();
        if (!central) {
            delete area;
            return false;
        }
        area->setWidget(central);
        main->setCentralWidget(area);
    } else {
        QLayout *layout = window->layout();
        if (!layout) {
            delete area;
            return false;
        }
        auto *inner = new QWidget;
        inner->setLayout(layout); // takes the layout and its widgets over from the window
        area->setWidget(inner);
        auto *outer = new QVBoxLayout(window);
        outer->setContentsMargins(0, 0, 0, 0);
        outer->addWidget(area);
    }
    window->setProperty(Scrolled, true);
    return true;
}

class ScreenFit final : public QObject
{
public:
    using QObject::QObject;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto *widget = static_cast<QWidget *>(watched);
            const Qt::WindowType type = widget->windowType();
            if (widget->isWindow() && type != Qt::Popup && type != Qt::ToolTip
                && type != Qt::SplashScreen)
                FitToScreen(widget);
        }
        return QObject::eventFilter(watched, event);
    }
};
} // namespace

QRect PlaceOnScreen(const QRect &frame, const QRect &available)
{
    QRect placed = frame;
    placed.moveLeft(
        std::max(available.left(), std::min(frame.left(), available.right() + 1 - frame.width())));
    placed.moveTop(
        std::max(available.top(), std::min(frame.top(), available.bottom() + 1 - frame.height())));
    return placed;
}

void FitToScreen(QWidget *window)
{
    const QScreen *screen = window->screen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    const QMargins frame = frameMargins(window);
    const QSize room = available.size().shrunkBy(frame);
    QSize size = window->size();
    if ((size.width() > room.width() || size.height() > room.height()) && scrollContent(window)) {
        const QSize cut = size.boundedTo(room);
        // A fixed size stays fixed, cut to the screen; a free one may grow back to the content.
        if (window->minimumSize() == window->maximumSize())
            window->setFixedSize(cut);
        else
            window->setMinimumSize(window->minimumSize().boundedTo(cut));
        window->resize(cut);
        size = cut;
    }
    // A window's position is that of its frame.
    const QRect placed = PlaceOnScreen(QRect(window->pos(), size.grownBy(frame)), available);
    if (placed.topLeft() != window->pos())
        window->move(placed.topLeft());
}

void InstallScreenFit(QApplication &application)
{
    application.installEventFilter(new ScreenFit(&application));
}
