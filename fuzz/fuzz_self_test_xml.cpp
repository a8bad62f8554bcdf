// A self-test definition file, and the Command table built from what it loaded.
#include "base/operation_edge.h"
#include "target_support.h"
#include "tools/self_test_tables.h"
#include "tools/self_test_xml.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    FuzzStart(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzFreshState();
    SelfTestDefinition def;
    try {
        if (LoadSelfTestXml(FuzzFile(data, size), def).loaded) {
            const QStringList names = SelfTestItemNames(def);
            (void)BuildCommandTable(def, names + names, "fuzz.xml");
        }
    } catch (const OperationError&) {
        // A text that is no number ends the load or the build; that is its expected way out.
    }
    return 0;
}
