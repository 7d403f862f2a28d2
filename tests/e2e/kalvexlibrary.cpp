// SPDX-License-Identifier: GPL-3.0-or-later
#include "kalvexlibrary.h"

#include <dlfcn.h>

namespace {

struct Binding
{
    KalvexEntryPoints entryPoints {};
    kalvex_listen_frames_fn listenFrames = nullptr;
    kalvex_send_read_fn sendRead = nullptr;
    QString error;
    bool bound = false;
};

// On a missing symbol the slot is null and error names it; the && chain in bind stops at the first
// failure, so only that one is named.
template<typename Fn> bool resolve(void *library, const char *name, Fn &slot, QString &error)
{
    slot = reinterpret_cast<Fn>(dlsym(library, name));
    if (!slot)
        error = QStringLiteral("libkalvex has no %1").arg(QLatin1String(name));
    return slot != nullptr;
}

Binding bind()
{
    Binding binding;
    // RTLD_NOW resolves the library's own symbols at load, so an incomplete library fails here
    // rather than at a later call.
    void *library = dlopen(KALVEX_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        binding.error = QString::fromLocal8Bit(dlerror());
        return binding;
    }
    KalvexEntryPoints &e = binding.entryPoints;
    binding.bound = resolve(library, "init_comm", e.init_comm, binding.error)
        && resolve(library, "invoke_modb", e.invoke_modb, binding.error)
        && resolve(library, "EnumParameters", e.EnumParameters, binding.error)
        && resolve(library, "Send_And_Receive", e.Send_And_Receive, binding.error)
        && resolve(library, "SetTout", e.SetTout, binding.error);
    // The two optional entry points are looked up without touching bound or error; each stays null
    // when absent.
    binding.listenFrames
        = reinterpret_cast<kalvex_listen_frames_fn>(dlsym(library, "kalvex_listen_frames"));
    binding.sendRead = reinterpret_cast<kalvex_send_read_fn>(dlsym(library, "kalvex_send_read"));
    return binding;
}

// Kept loaded until the process ends, as in the tool.
const Binding &loaded()
{
    // A function-local static binds once, on first use, and is thread-safe since C++11; the handle
    // is never closed.
    static const Binding binding = bind();
    return binding;
}

} // namespace

const KalvexEntryPoints *loadKalvex(QString *error)
{
    if (error)
        *error = loaded().error;
    // error is overwritten on every call, not only on failure.
    return loaded().bound ? &loaded().entryPoints : nullptr;
}

kalvex_listen_frames_fn kalvexListenFrames()
{
    // The optional entry points are withheld unless all five required ones resolved.
    return loaded().bound ? loaded().listenFrames : nullptr;
}

kalvex_send_read_fn kalvexSendRead()
{
    return loaded().bound ? loaded().sendRead : nullptr;
}
