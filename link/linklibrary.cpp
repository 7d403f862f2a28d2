// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/linklibrary.h"

#include "link/commerror.h"
#include "link/modbusparams.h"
#include "link/readahead.h"
#include "platform/codepage.h"
#include "platform/inputgate.h"
#include "platform/library.h"
#include "platform/messagebox.h"

#include <QFileInfo>

#include <utility>

namespace {
// Function-local statics exist on first use whatever the order of static initialization across
// files. The entry points stay zeroed until BindLinkLibrary fills them.
KalvexEntryPoints &boundEntryPoints()
{
    static KalvexEntryPoints entryPoints {};
    return entryPoints;
}

// Optional entry point; nullptr means the bound library offers no description. Every caller checks
// it before calling.
kalvex_last_error_fn &boundDescription()
{
    static kalvex_last_error_fn describe = nullptr;
    return describe;
}

// Optional entry point; nullptr means no listener. BindLinkLibrary calls a set one with nullptr
// before replacing it.
kalvex_listen_frames_fn &boundFrameListener()
{
    static kalvex_listen_frames_fn listen = nullptr;
    return listen;
}

// Optional entry point; nullptr makes SendReadWithoutWaiting report false.
kalvex_send_read_fn &boundReadSender()
{
    static kalvex_send_read_fn send = nullptr;
    return send;
}

void showBindingError(const QString &text)
{
    platform::MessageBoxRequest request;
    request.text = text;
    request.caption = QStringLiteral("Ошибка!");
    request.icon = platform::MsgIcon::Error;
    platform::ShowMessageBox(request);
}

// Resolves `name` and casts it to the slot's function-pointer type. When the name is missing, the
// slot is left nullptr, a message naming the function is shown, and false is returned.
template<typename Slot> bool bind(platform::LibraryHandle library, const char *name, Slot &slot)
{
    slot = reinterpret_cast<Slot>(platform::ResolveSymbol(library, name));
    if (slot)
        return true;
    showBindingError(
        QStringLiteral("Библиотека kalvex.dll не содержит функции %1!").arg(QLatin1String(name)));
    return false;
}
} // namespace

// Every use of the link passes through here, so any unclaimed read sent ahead is ended before a
// different call goes out. DropReadAhead clears its record before it calls back in here, so this
// does not recurse.
const KalvexEntryPoints &LinkLibrary()
{
    // What the caller sends next is not the read sent ahead.
    DropReadAhead();
    return boundEntryPoints();
}

void BindLinkLibrary(const KalvexEntryPoints &entryPoints)
{
    // Calling the old listener entry with a nullptr listener makes the library being replaced stop
    // handing frames to the listener set through it.
    if (boundFrameListener())
        boundFrameListener()(nullptr, nullptr);
    boundEntryPoints() = entryPoints;
    // The optional entry points belong to the old library. The new binding has none until they are
    // bound again.
    boundDescription() = nullptr;
    boundFrameListener() = nullptr;
    boundReadSender() = nullptr;
}

invoke_modb_fn ReplaceTransactionEntryPoint(invoke_modb_fn transaction)
{
    // std::exchange installs the new entry point and returns the old one, so the caller can
    // forward each transaction to it.
    return std::exchange(boundEntryPoints().invoke_modb, transaction);
}

void BindLinkFailureDescription(kalvex_last_error_fn describe)
{
    boundDescription() = describe;
}

void BindFrameListener(kalvex_listen_frames_fn listen)
{
    boundFrameListener() = listen;
}

void BindReadSender(kalvex_send_read_fn send)
{
    boundReadSender() = send;
}

bool SendReadWithoutWaiting(quint8 station, quint16 first, quint16 count)
{
    // The && skips the call when no sender is bound. The library's 0 means the read went out.
    return boundReadSender() && boundReadSender()(station, first, count) == 0;
}

bool ListenToFrames(kalvex_frame_listener_fn listener, void *context)
{
    if (!boundFrameListener())
        return false;
    // A nullptr listener is passed through unchanged, which stops the listening.
    boundFrameListener()(listener, context);
    return true;
}

bool LinkLibraryDescribesFailures()
{
    return boundDescription() != nullptr;
}

std::optional<KalvexFailure> LastLinkFailure()
{
    if (!boundDescription())
        return std::nullopt;
    KalvexFailure failure {};
    // The structure is zero-initialized before the call, so fields the library leaves alone read
    // as empty.
    boundDescription()(&failure);
    // The library promises terminated texts; a foreign one is not trusted with that.
    failure.device[sizeof failure.device - 1] = '\0';
    failure.group[sizeof failure.group - 1] = '\0';
    failure.osMessage[sizeof failure.osMessage - 1] = '\0';
    // A reason of KALVEX_REASON_NONE means the library has nothing to tell, which is treated like
    // having no description.
    if (failure.reason == KALVEX_REASON_NONE)
        return std::nullopt;
    return failure;
}

QString MissingLibraryText(const QString &path, const QString &loadError)
{
    const QFileInfo file(path);
    // A non-empty loader error means a file was found but refused. An empty one means nothing was
    // found, so the places searched are listed instead.
    if (!loadError.isEmpty())
        return QStringLiteral("Файл %1 есть, но не загружается: %2").arg(path, loadError);
    return QStringLiteral("Искали %1 в папке программы (%2) и в системных папках библиотек.")
        .arg(file.fileName(), file.absolutePath());
}

bool LoadLinkLibrary()
{
    const platform::LibraryHandle library = platform::LoadLibraryByName(QStringLiteral("kalvex"));
    if (!library) {
        showBindingError(
            QStringLiteral("Не найдена библиотека kalvex.dll!\n")
            + MissingLibraryText(platform::LibraryPathBesideExecutable(QStringLiteral("kalvex")),
                                 platform::LastLibraryLoadError()));
        return false;
    }
    // The five required names are resolved into a local copy first. BindLinkLibrary runs only
    // after all of them are found, so a library missing one never replaces the binding in force.
    KalvexEntryPoints found {};
    // The fixed order matters: the first missing name is the one reported.
    if (!bind(library, "init_comm", found.init_comm)
        || !bind(library, "invoke_modb", found.invoke_modb)
        || !bind(library, "EnumParameters", found.EnumParameters)
        || !bind(library, "Send_And_Receive", found.Send_And_Receive)
        || !bind(library, "SetTout", found.SetTout))
        return false;
    BindLinkLibrary(found);
    // The optional names are resolved without any message; a missing one binds nullptr.
    BindLinkFailureDescription(reinterpret_cast<kalvex_last_error_fn>(
        platform::ResolveSymbol(library, "kalvex_last_error")));
    BindFrameListener(reinterpret_cast<kalvex_listen_frames_fn>(
        platform::ResolveSymbol(library, "kalvex_listen_frames")));
    BindReadSender(reinterpret_cast<kalvex_send_read_fn>(
        platform::ResolveSymbol(library, "kalvex_send_read")));
    return true;
}

namespace {
quint64 &portOpenings()
{
    static quint64 openings = 0;
    return openings;
}
} // namespace

quint64 PortOpenings()
{
    return portOpenings();
}

bool OpenPortQuietly(const QString &portName, qint32 baud, quint8 parity)
{
    const platform::BusyScope busy;
    // A failed try may already have closed the port in force.
    ++portOpenings();
    const QByteArray name = platform::ToCp1251(portName);
    // The port name goes to the library as a CP1251 C string. Any non-zero result is a failure,
    // and the time-out is then left unset.
    if (LinkLibrary().init_comm(name.constData(), baud, parity) != 0)
        return false;
    LinkLibrary().SetTout(ModbusParams.Timeout);
    return true;
}

bool OpenPort(const QString &portName, qint32 baud, quint8 parity)
{
    if (OpenPortQuietly(portName, baud, parity))
        return true;
    platform::MessageBoxRequest request;
    request.text = QStringLiteral("Невозможно открыть ") + portName;
    // A second line appears only when the library both describes failures and has a reason to
    // give.
    if (const auto failure = LastLinkFailure())
        request.text += u'\n' + LinkFailureText(*failure);
    request.caption = QStringLiteral("Ошибка");
    request.icon = platform::MsgIcon::Error;
    platform::ShowMessageBox(request);
    return false;
}
