// SPDX-License-Identifier: GPL-3.0-or-later
#include "failure.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <grp.h>
#include <netdb.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace kalvex {

namespace {

template<std::size_t N> void copyCut(char (&field)[N], const std::string &text)
{
    const std::size_t length = std::min(text.size(), N - 1);
    std::memcpy(field, text.data(), length);
    field[length] = '\0';
}

bool processIsInGroup(gid_t gid)
{
    if (getegid() == gid)
        return true;
    const int count = getgroups(0, nullptr);
    if (count <= 0)
        return false;
    std::vector<gid_t> groups(static_cast<std::size_t>(count));
    const int filled = getgroups(count, groups.data());
    return filled > 0 && std::find(groups.begin(), groups.begin() + filled, gid) != groups.end();
}

// The group that owns `device`, when joining it is what the user lacks; empty when unknown or
// when the process is in it already (then the group has no rights either).
std::string groupToJoin(const std::string &device)
{
    struct stat info
    {
    };
    if (stat(device.c_str(), &info) != 0 || processIsInGroup(info.st_gid))
        return {};
    std::vector<char> buffer(16384);
    group entry {};
    group *found = nullptr;
    if (getgrgid_r(info.st_gid, &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return {};
    return found->gr_name;
}

int32_t reasonForNetworkError(int error)
{
    switch (error) {
    case ECONNREFUSED:
        return KALVEX_REASON_REFUSED;
    case ENETUNREACH:
    case EHOSTUNREACH:
    case ENETDOWN:
    case EHOSTDOWN:
        return KALVEX_REASON_UNREACHABLE;
    case ETIMEDOUT:
        return KALVEX_REASON_CONNECT_TIMEOUT;
    case ECONNRESET:
    case ECONNABORTED:
    case EPIPE:
    case ENOTCONN:
        return KALVEX_REASON_CONNECTION_LOST;
    default:
        return KALVEX_REASON_OTHER;
    }
}

} // namespace

int32_t reasonForError(int error)
{
    switch (error) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
        return KALVEX_REASON_NO_DEVICE;
    case EACCES:
    case EPERM:
        return KALVEX_REASON_NO_PERMISSION;
    case EBUSY:
        return KALVEX_REASON_BUSY;
    // A file or a folder cannot take a line's settings; a device that is no terminal says
    // ENOTTY to them.
    case ENOTTY:
    case EISDIR:
        return KALVEX_REASON_NOT_SERIAL;
    case EINVAL:
        return KALVEX_REASON_BAD_SETTINGS;
    default:
        return KALVEX_REASON_OTHER;
    }
}

KalvexFailure describeDeviceFailure(const std::string &device, int error)
{
    KalvexFailure failure = describeRefusal(reasonForError(error), device);
    failure.osError = error;
    copyCut(failure.osMessage, std::strerror(error));
    if (failure.reason == KALVEX_REASON_NO_PERMISSION)
        copyCut(failure.group, groupToJoin(device));
    return failure;
}

KalvexFailure describeNetworkFailure(const std::string &name, const ConnectError &error)
{
    if (error.resolverError != 0) {
        // Whatever the resolver says (no such name, no address, no answer from the name
        // server), the engineer's remedy is the same: check the name.
        KalvexFailure failure = describeRefusal(KALVEX_REASON_HOST_NOT_FOUND, name);
        copyCut(failure.osMessage, gai_strerror(error.resolverError));
        return failure;
    }
    KalvexFailure failure = describeRefusal(reasonForNetworkError(error.error), name);
    failure.osError = error.error;
    copyCut(failure.osMessage, std::strerror(error.error));
    return failure;
}

KalvexFailure describeRefusal(int32_t reason, const std::string &device)
{
    KalvexFailure failure {};
    failure.reason = reason;
    copyCut(failure.device, device);
    return failure;
}

} // namespace kalvex
