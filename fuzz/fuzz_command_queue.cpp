// A command queue file as both readers load it, and its text as a linked file name.
#include "base/base_state.h"
#include "target_support.h"
#include "tools/command_queue.h"

#include <algorithm>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    FuzzStart(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzFreshState();
    SelfTestInfo info;
    info.ChipNum = "0x4D21";
    info.ChipVersion = "2";
    info.ICCode = "6";
    info.SelfTestVersion = "0x0102";
    const QString path = FuzzFile(data, size);
    (void)OpenCommandQueueFile(path, info);
    (void)LoadLinkedCommandQueueFile(path, info);
    // The name takes at most the first 256 bytes, while FuzzFile above gets the whole input.
    const QString name = FuzzLatin1(data, std::min<size_t>(size, 256));
    const QString linked = LinkedCommandQueuePath(qEnvironmentVariable("KESTRUM_HOME") + "/", name);
    // An empty path passes as a refused name. Any other must begin with the home folder's text, or
    // abort() turns this input into a finding.
    if (!linked.isEmpty() && !linked.startsWith(qEnvironmentVariable("KESTRUM_HOME")))
        abort();
    return 0;
}
