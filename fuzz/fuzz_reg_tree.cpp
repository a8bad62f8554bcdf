// A register-map XML file as the Register Access page's tree reads it, with its searches.
#include "target_support.h"
#include "tools/register_map_tree.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    FuzzStart(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzFreshState();
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const RegisterMapLoad load = BuildRegisterMapTree(bytes);
    // A map without a base address gets 0x80080000, for the node texts and the searches alike.
    const uint32_t base = load.tree.baseAddress.value_or(0x80080000);
    for (const RegisterTreeNode& node : load.tree.nodes) {
        if (node.data)
            (void)RegisterChoiceText(RegisterNodeInfo(*node.data, base));
    }
    // back() needs at least one node, so an empty tree skips the searches.
    if (!load.tree.nodes.empty()) {
        // The needle comes from the last node, which gives the searches a caption from the tree
        // itself, in upper case whatever its case there.
        const QString needle = load.tree.nodes.back().caption.toUpper();
        (void)FindRegisterNodeStep(load.tree, needle, 0, true, base);
        (void)FindRegisterNodeStep(load.tree, "8008_00", 0, false, base);
        (void)FindRegisterNodeExact(load.tree, needle);
    }
    return 0;
}
