// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/inputdrop.h"

#include "platform/inputgate.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSet>

#include <array>
#include <cstdlib>
#include <cstring>
#include <optional>

#if defined(VK_HAVE_XCB) && QT_CONFIG(xcb)
#include <xcb/xcb.h>
#define VK_DROP_XCB 1
#endif

#ifdef _WIN32
#include <windows.h>
#endif

namespace platform {
namespace {

// Input that starts something. What ends a gesture (a release, the end of a touch) is dropped
// only when its start was: a press seen before the blocking work may be released during it,
// and a button left half-pressed would stay sunk.
constexpr std::array StartingInput {
    QEvent::MouseButtonPress,
    QEvent::MouseButtonDblClick,
    QEvent::NonClientAreaMouseButtonPress,
    QEvent::NonClientAreaMouseButtonDblClick,
    QEvent::KeyPress,
    QEvent::ShortcutOverride,
    QEvent::Wheel,
    QEvent::TouchBegin,
    QEvent::TabletPress,
    QEvent::ContextMenu,
};

constexpr std::array EndingInput {
    QEvent::MouseButtonRelease, QEvent::NonClientAreaMouseButtonRelease,
    QEvent::KeyRelease,         QEvent::TouchUpdate,
    QEvent::TouchEnd,           QEvent::TabletRelease,
};

template<std::size_t N> bool contains(const std::array<QEvent::Type, N> &types, QEvent::Type type)
{
    return std::find(types.begin(), types.end(), type) != types.end();
}

// What identifies the gesture an input event belongs to, so that its end can follow its start.
int gestureKey(const QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
        return static_cast<const QKeyEvent *>(event)->key();
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::NonClientAreaMouseButtonRelease:
        return -int(static_cast<const QMouseEvent *>(event)->button());
    default:
        return 0;
    }
}

#ifdef VK_DROP_XCB
constexpr quint8 XcbKeyPress = 2;
constexpr quint8 XcbKeyRelease = 3;
constexpr quint8 XcbButtonPress = 4;
constexpr quint8 XcbButtonRelease = 5;
constexpr quint8 XcbGenericEvent = 35;
// XInput 2 event types, as the generic event carries them.
constexpr quint16 XiKeyPress = 2;
constexpr quint16 XiKeyRelease = 3;
constexpr quint16 XiButtonPress = 4;
constexpr quint16 XiButtonRelease = 5;
constexpr quint16 XiTouchBegin = 18;
constexpr quint16 XiTouchUpdate = 19;
constexpr quint16 XiTouchEnd = 20;

// An X input event reduced to what the drop needs.
struct XInput
{
    bool starts = false;
    bool ends = false;
    quint32 gesture = 0;
};
#endif

class InputDrop final : public QObject, public QAbstractNativeEventFilter
{
public:
    explicit InputDrop(QCoreApplication &application)
        : QObject(&application)
    {
#ifdef VK_DROP_XCB
        // The offscreen platform answers as X11 too, with a connection that is no X server's.
        auto *x11 = QGuiApplication::platformName() == QLatin1String("xcb")
            ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>()
            : nullptr;
        if (x11 && x11->connection()) {
            connection = x11->connection();
            findXInput();
            application.installNativeEventFilter(this);
        }
#endif
        application.installEventFilter(this);
        SetBusyEndHook([this] { busyEnded(); });
    }

    ~InputDrop() override
    {
        SetBusyEndHook({});
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (contains(StartingInput, type)) {
            if (!Busy())
                return QObject::eventFilter(watched, event);
            droppedGestures.insert(gestureKey(event));
            return true;
        }
        if (contains(EndingInput, type)) {
            const int key = gestureKey(event);
            if (droppedGestures.contains(key)) {
                if (type != QEvent::TouchUpdate)
                    droppedGestures.remove(key);
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override
    {
#ifdef VK_DROP_XCB
        if (eventType != QByteArrayLiteral("xcb_generic_event_t"))
            return false;
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        // X numbers every event by the last request the server had processed when it made it.
        const bool beforeEnd = endSequence && qint32(event->full_sequence - *endSequence) < 0;
        if (endSequence && !beforeEnd)
            endSequence.reset(); // events come in order: every later one is newer too
        const std::optional<XInput> input = readInput(event);
        if (!input)
            return false;
        if (input->starts) {
            if (!beforeEnd && !Busy())
                return false;
            droppedXGestures.insert(input->gesture);
            return true;
        }
        if (droppedXGestures.contains(input->gesture)) {
            if (input->ends)
                droppedXGestures.remove(input->gesture);
            return true;
        }
        return false;
#else
        Q_UNUSED(eventType)
        Q_UNUSED(message)
        return false;
#endif
    }

private:
    void busyEnded()
    {
#ifdef VK_DROP_XCB
        if (connection) {
            // One round trip: once its reply is here, every event the server made before the
            // work ended carries a number below this request's.
            const xcb_get_input_focus_cookie_t cookie = xcb_get_input_focus(connection);
            std::free(xcb_get_input_focus_reply(connection, cookie, nullptr));
            endSequence = cookie.sequence;
            return;
        }
#endif
#ifdef _WIN32
        // The thread's message queue holds the input that came meanwhile; take it out unread.
        MSG message;
        while (PeekMessageW(&message, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE)) { }
        while (PeekMessageW(&message, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) { }
#endif
        for (QEvent::Type type : StartingInput)
            QCoreApplication::removePostedEvents(nullptr, type);
        for (QEvent::Type type : EndingInput)
            QCoreApplication::removePostedEvents(nullptr, type);
    }

#ifdef VK_DROP_XCB
    void findXInput()
    {
        static constexpr char name[] = "XInputExtension";
        const xcb_query_extension_cookie_t cookie
            = xcb_query_extension(connection, quint16(std::strlen(name)), name);
        if (xcb_query_extension_reply_t *reply
            = xcb_query_extension_reply(connection, cookie, nullptr)) {
            if (reply->present)
                xinputOpcode = reply->major_opcode;
            std::free(reply);
        }
    }

    std::optional<XInput> readInput(const xcb_generic_event_t *event) const
    {
        const quint8 kind = event->response_type & 0x7F;
        const auto *bytes = reinterpret_cast<const unsigned char *>(event);
        switch (kind) {
        case XcbKeyPress:
        case XcbButtonPress:
            return XInput { true, false, quint32(kind) << 8 | bytes[1] };
        case XcbKeyRelease:
        case XcbButtonRelease:
            return XInput { false, true, quint32(kind - 1) << 8 | bytes[1] };
        case XcbGenericEvent:
            break;
        default:
            return std::nullopt;
        }
        const auto *generic = reinterpret_cast<const xcb_ge_generic_event_t *>(event);
        if (!xinputOpcode || generic->extension != *xinputOpcode)
            return std::nullopt;
        // The device events put their key code, button or touch id behind the time.
        quint32 detail = 0;
        std::memcpy(&detail, bytes + 16, sizeof detail);
        switch (generic->event_type) {
        case XiKeyPress:
        case XiButtonPress:
        case XiTouchBegin:
            return XInput { true, false, quint32(generic->event_type) << 24 ^ detail };
        case XiKeyRelease:
        case XiButtonRelease:
            return XInput { false, true, quint32(generic->event_type - 1) << 24 ^ detail };
        case XiTouchUpdate:
            return XInput { false, false, quint32(XiTouchBegin) << 24 ^ detail };
        case XiTouchEnd:
            return XInput { false, true, quint32(XiTouchBegin) << 24 ^ detail };
        default:
            return std::nullopt;
        }
    }

    xcb_connection_t *connection = nullptr;
    std::optional<quint8> xinputOpcode;
    std::optional<quint32> endSequence;
    QSet<quint32> droppedXGestures;
#endif
    QSet<int> droppedGestures;
};

} // namespace

void InstallInputDrop(QCoreApplication &application)
{
    new InputDrop(application);
}

} // namespace platform
