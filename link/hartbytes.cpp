// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/hartbytes.h"

#include "link/moduleimage.h"
#include "link/registers.h"

#include <algorithm>

// Both spans must already be sized by the caller; only words[0..count) is written, and nothing
// past it.
quint16 PackHartBytes(std::span<const quint8> bytes, std::span<quint16> words)
{
    // The count rounds up: 5 bytes give 3 words, and an empty span gives 0 with nothing written.
    const std::size_t count = (bytes.size() + 1) / 2;
    for (std::size_t k = 0; k < count; ++k) {
        // Byte 2k+1 is read only when it exists, so an odd count puts 0 in the high half of the
        // last word.
        const quint16 high = 2 * k + 1 < bytes.size() ? bytes[2 * k + 1] : 0;
        words[k] = quint16(bytes[2 * k] | high << 8);
    }
    return quint16(count);
}

void UnpackHartBytes(std::span<const quint16> words, std::span<quint8> bytes)
{
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const quint16 word = words[i / 2];
        // Even indices take the low half and odd ones the high half: i = 3 reads word 1 and keeps
        // its top 8 bits.
        bytes[i] = quint8(i % 2 == 0 ? word : word >> 8);
    }
}

quint16 PackHartBytes(quint16 n)
{
    const std::size_t count = std::min<std::size_t>(n, HartDataBytesMax);
    return PackHartBytes(std::span(ModuleImage.txBytes).first(count),
                         std::span(ModuleImage.txWords));
}

void UnpackHartBytes(quint16 n)
{
    const std::size_t count = std::min<std::size_t>(n, HartDataBytesMax);
    UnpackHartBytes(std::span(ModuleImage.rxWords), std::span(ModuleImage.rxBytes).first(count));
}
