#include "link/linklibrary.h"

#include "link/modbusparams.h"
#include "platform/codepage.h"
#include "platform/library.h"
#include "platform/messagebox.h"

namespace {
KalvexEntryPoints &boundEntryPoints()
{
    static KalvexEntryPoints entryPoints {};
    return entryPoints;
}

void showBindingError(const QString &text)
{
    platform::MessageBoxRequest request;
    request.text = text;
    request.caption = QStringLiteral("Ошибка!");
    request.icon = platform::MsgIcon::Error;
    platform::ShowMessageBox(request);
}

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

const KalvexEntryPoints &LinkLibrary()
{
    return boundEntryPoints();
}

void BindLinkLibrary(const KalvexEntryPoints &entryPoints)
{
    boundEntryPoints() = entryPoints;
}

bool LoadLinkLibrary()
{
    const platform::LibraryHandle library = platform::LoadLibraryByName(QStringLiteral("kalvex"));
    if (!library) {
        showBindingError(QStringLiteral("Не найдена библиотека kalvex.dll!"));
        return false;
    }
    KalvexEntryPoints found {};
    // The fixed order matters: the first missing name is the one reported.
    if (!bind(library, "init_comm", found.init_comm)
        || !bind(library, "invoke_modb", found.invoke_modb)
        || !bind(library, "EnumParameters", found.EnumParameters)
        || !bind(library, "Send_And_Receive", found.Send_And_Receive)
        || !bind(library, "SetTout", found.SetTout))
        return false;
    BindLinkLibrary(found);
    return true;
}

bool OpenPortQuietly(const QString &portName, qint32 baud, quint8 parity)
{
    const QByteArray name = platform::ToCp1251(portName);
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
    request.caption = QStringLiteral("Ошибка");
    request.icon = platform::MsgIcon::Error;
    platform::ShowMessageBox(request);
    return false;
}
