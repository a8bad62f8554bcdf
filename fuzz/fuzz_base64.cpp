// The INI file stores every line in Base64: the decoder meets whatever the file holds.
#include "base/base64_codec.h"
#include "target_support.h"

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    FuzzStart(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    (void)Base64Decode(FuzzLatin1(data, size));
    // Characters beyond 8 bits reach the decoder too: a line decoded from UTF-16.
    (void)Base64Decode(QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    // Whatever the encoder writes, the decoder gives back.
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    if (Base64Decode(Base64Encode(bytes)) != bytes)
        std::abort();
    return 0;
}
