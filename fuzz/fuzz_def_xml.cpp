// A model's DEF XML file, loaded with every page as after an identified chip.
#include "definitions/def_xml.h"
#include "target_support.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    FuzzStart(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzFreshState();
    (void)LoadDefXml(FuzzFile(data, size), 1);
    return 0;
}
