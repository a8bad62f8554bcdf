// A model's register-map XML file.
#include "definitions/reg_xml.h"
#include "target_support.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    FuzzStart(argc, argv);
    return 0;
}

// The load's result is dropped: only a crash, a sanitizer report or an escaping exception marks a
// finding.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzFreshState();
    (void)LoadRegXml(FuzzFile(data, size));
    return 0;
}
