// libFuzzer target for the check-box control reader; run by hand, not by ctest.
// Build beside the sources (clang with its fuzzer runtime):
//   clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fPIC -I. \
//     $(pkg-config --cflags Qt6Core) tests/fuzz/activex_checkbox_fuzz.cpp \
//     protocols/core/activex_checkbox.cpp $(pkg-config --libs Qt6Core) -o activex_fuzz
//   ./activex_fuzz -rss_limit_mb=256 -max_len=65536 CORPUS
// Seed the corpus with the activeX*.bin parts of a .docx that LibreOffice
// wrote from an .odt with form check boxes. A crash, a leak or memory past
// the limit is a fault; the input goes into the refusal table of
// test_pdf_documents.
#include "protocols/core/activex_checkbox.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    for (bool checked : {false, true}) {
        QByteArray storage(reinterpret_cast<const char *>(data), qsizetype(size));
        const QString why = SetActiveXCheckBoxValue(storage, checked);
        if (storage.size() != qsizetype(size) || (!why.isEmpty() && storage != QByteArray::fromRawData(
                                                                             reinterpret_cast<const char *>(data),
                                                                             qsizetype(size))))
            __builtin_trap();  // the file keeps its size; a refused one is untouched
    }
    return 0;
}
