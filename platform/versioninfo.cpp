// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/versioninfo.h"

#ifdef _WIN32
#include "platform/executable.h"

#include <windows.h>

#include <vector>
#else
#include "platform/versionvalues.h"

#include <QHash>
#endif

namespace platform {
namespace {
// A function-local static, so the hook exists from its first use and VersionString and
// SetVersionStringHook share one instance.
VersionStringHook &versionStringHook()
{
    static VersionStringHook hook;
    return hook;
}

#ifdef _WIN32
std::optional<QString> resourceString(const QString &key)
{
    const std::wstring file = ExecutablePath().toStdWString();
    DWORD ignored = 0;
    // A size of zero means the executable carries no version information or it cannot be read, and
    // every key then yields nothing.
    const DWORD size = GetFileVersionInfoSizeW(file.c_str(), &ignored);
    if (size == 0)
        return std::nullopt;
    std::vector<char> buffer(size);
    if (!GetFileVersionInfoW(file.c_str(), 0, size, buffer.data()))
        return std::nullopt;
    // The lookup path is the string block the header names plus the key, so a key that block lacks
    // makes VerQueryValueW fail and gives nothing.
    const std::wstring path = (QStringLiteral("\\StringFileInfo\\041904E3\\") + key).toStdWString();
    void *value = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(buffer.data(), path.c_str(), &value, &length) || !value)
        return std::nullopt;
    // The length counts the terminating zero when there is one.
    const auto *text = static_cast<const wchar_t *>(value);
    // Trailing zeros are cut so they do not become characters of the QString: a value "1.0"
    // reported with length 4 comes back as the three characters "1.0".
    while (length > 0 && text[length - 1] == L'\0')
        --length;
    return QString::fromWCharArray(text, qsizetype(length));
}
#else
std::optional<QString> compiledString(const QString &key)
{
    // Built once on first call; only these five keys are known, and any other key gives nothing.
    static const QHash<QString, QString> values {
        { QStringLiteral("ProductName"), QStringLiteral(VK_PRODUCT_NAME) },
        { QStringLiteral("FileVersion"), QStringLiteral(VK_FILE_VERSION) },
        { QStringLiteral("LegalCopyright"), QStringLiteral(VK_COPYRIGHT) },
        { QStringLiteral("Autor"), QStringLiteral(VK_AUTHOR) },
        { QStringLiteral("Comments"), QStringLiteral(VK_COMMENTS) },
    };
    const auto found = values.constFind(key);
    if (found == values.constEnd())
        return std::nullopt;
    return *found;
}
#endif
} // namespace

std::optional<QString> VersionString(const QString &key)
{
    // A set hook answers every key, so the platform lookup is skipped entirely while it is in
    // place.
    if (versionStringHook())
        return versionStringHook()(key);
#ifdef _WIN32
    return resourceString(key);
#else
    return compiledString(key);
#endif
}

void SetVersionStringHook(VersionStringHook hook)
{
    // Moving in an empty function makes the test in VersionString false again, so later calls
    // return to the platform lookup.
    versionStringHook() = std::move(hook);
}

} // namespace platform
