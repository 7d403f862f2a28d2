// SPDX-License-Identifier: GPL-3.0-or-later
// HART data in the module's registers and the reading of a reply: bytes packed into words
// unpack to themselves (the spare half of an odd count stays zero), packed ASCII gives four
// characters of ' '..'_' for every three bytes, and any reply of any command, with any status,
// reads as one line of text. The first byte is the command (or none, when above 0xF0), the next
// two the status, the rest the reply's data.
#include "fuzz/check.h"

#include "link/hartdecode.h"
#include "link/hartbytes.h"

#include <QString>

#include <algorithm>
#include <optional>
#include <span>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::span<const quint8> bytes(data, size);

    std::vector<quint16> words((size + 1) / 2);
    FUZZ_CHECK(PackHartBytes(bytes, words) == words.size());
    if (size % 2 == 1)
        FUZZ_CHECK(words.back() >> 8 == 0);
    std::vector<quint8> unpacked(size);
    UnpackHartBytes(words, unpacked);
    FUZZ_CHECK(std::equal(unpacked.begin(), unpacked.end(), bytes.begin(), bytes.end()));

    const QString ascii = UnpackHartAscii(bytes);
    FUZZ_CHECK(ascii.size() == qsizetype(size / 3 * 4));
    for (QChar c : ascii)
        FUZZ_CHECK(c >= u' ' && c <= u'_');

    if (size >= 4)
        FUZZ_CHECK(!HartFloatText(HartFloat(bytes.first<4>())).isEmpty());
    if (size >= 3) {
        const std::optional<quint8> command
            = data[0] > 0xF0 ? std::nullopt : std::optional<quint8>(data[0]);
        const quint16 status = quint16(data[1] << 8 | data[2]);
        const QString text = DecodeHartReply(command, bytes.subspan(3), status);
        FUZZ_CHECK(!text.isEmpty() && !text.contains(u'\n'));
    }
    return 0;
}
