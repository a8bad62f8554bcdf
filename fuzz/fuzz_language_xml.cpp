// A language file; no form exists, so its texts land in the message slots and the kept captions.
#include "config/language_ui.h"
#include "target_support.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    FuzzStart(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzFreshState();
    (void)LoadLanguageXml(FuzzFile(data, size));
    return 0;
}
