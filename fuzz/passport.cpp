// SPDX-License-Identifier: GPL-3.0-or-later
// The passport words: every number word and date word decodes to fields that encode back to the
// same word (a date word with its "written" bit set), every decoded date survives its text, and
// every date typed as text that is accepted survives its word. The first two bytes are taken as
// a word, and the whole input as UTF-8 text.
#include "fuzz/check.h"

#include "link/servicecodes.h"

#include <QString>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size >= 2) {
        const quint16 word = quint16(data[0] << 8 | data[1]);
        const NumberCode number = DecodeNumberCode(word);
        FUZZ_CHECK(EncodeNumberCode(number.numberLetter, number.moduleNumber) == word);

        if (const std::optional<QDate> date = DecodeModuleDate(word)) {
            FUZZ_CHECK(date->year() >= 2001 && date->year() <= 2063);
            FUZZ_CHECK(EncodeModuleDate(*date) == (word | 0x0020));
            FUZZ_CHECK(ParseModuleDate(ModuleDateText(*date)) == date);
        }
        FUZZ_CHECK(VersionText(word).size() >= 5);
        FUZZ_CHECK(!TypeText(word).isEmpty());
    }

    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    if (const std::optional<QDate> date = ParseModuleDate(text)) {
        FUZZ_CHECK(date->isValid());
        FUZZ_CHECK(DecodeModuleDate(EncodeModuleDate(*date)) == date);
        FUZZ_CHECK(ParseModuleDate(ModuleDateText(*date)) == date);
    }
    return 0;
}
