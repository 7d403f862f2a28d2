// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/codepage.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <iconv.h>
#endif

namespace platform {
namespace {
#ifndef _WIN32
// Converts the bytes with iconv; an encoding pair iconv does not know gives an empty array rather
// than an error.
QByteArray convert(const char *to, const char *from, const QByteArray &input)
{
    iconv_t cd = iconv_open(to, from);
    if (cd == iconv_t(-1))
        return {};
    // Four output bytes per input byte: one CP1251 byte becomes at most three in UTF-8, and the
    // other direction only shrinks, so the buffer is not what stops the loop.
    QByteArray output(input.size() * 4 + 4, '\0');
    char *in = const_cast<char *>(input.constData());
    size_t inLeft = size_t(input.size());
    char *out = output.data();
    size_t outLeft = size_t(output.size());
    while (inLeft > 0 && iconv(cd, &in, &inLeft, &out, &outLeft) == size_t(-1)) {
        // A character the target cannot hold becomes '?', and conversion goes on after it.
        if (outLeft == 0)
            break;
        *out++ = '?';
        --outLeft;
        ++in;
        --inLeft;
    }
    iconv_close(cd);
    // Only the bytes written are kept.
    output.truncate(int(out - output.data()));
    return output;
}
#endif
} // namespace

QByteArray ToCp1251(const QString &text)
{
#ifdef _WIN32
    const std::wstring wide = text.toStdWString();
    // The first call, with no buffer, returns the byte count needed and the second fills it; empty
    // text gives a size of 0 and an empty result.
    const int size
        = WideCharToMultiByte(1251, 0, wide.data(), int(wide.size()), nullptr, 0, nullptr, nullptr);
    QByteArray bytes(size, '\0');
    WideCharToMultiByte(1251, 0, wide.data(), int(wide.size()), bytes.data(), size, nullptr,
                        nullptr);
    return bytes;
#else
    return convert("CP1251", "UTF-8", text.toUtf8());
#endif
}

QString FromCp1251(const QByteArray &bytes)
{
#ifdef _WIN32
    const int size = MultiByteToWideChar(1251, 0, bytes.constData(), bytes.size(), nullptr, 0);
    std::wstring wide(size_t(size), L'\0');
    MultiByteToWideChar(1251, 0, bytes.constData(), bytes.size(), wide.data(), size);
    return QString::fromStdWString(wide);
#else
    return QString::fromUtf8(convert("UTF-8", "CP1251", bytes));
#endif
}

} // namespace platform
