#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

// The payload of a register-map tree node; one record type for the three kinds.
struct NODE_STRU {
    uint8_t kind = 0; // 2 core, 1 register, 0 field
    uint8_t addressBitWidth = 0;
    int32_t baseAddress = 0;
    QString baseMnemonic;
    QString dirName;
    QString fwName;
    QString mnemonic;
    QString name;
    QString page;
    uint8_t registerBitWidth = 0;
    uint8_t addressOffset = 0;
    QString heading;
    uint8_t bitStart = 0;
    uint8_t bitOffset = 0;
    uint8_t bitWidth = 0;
    QStringList enumerationLines;
};

struct RegisterTreeNode {
    QString caption;
    int parent = -1; // index of the parent node, -1 for the core
    std::shared_ptr<const NODE_STRU> data;
};

// The map as a tree in tree order (each node after its parent, children in document order), the
// search list of register and field mnemonics, and the base address the file set.
struct RegisterMapTree {
    std::vector<RegisterTreeNode> nodes;
    QStringList searchList;
    std::optional<uint32_t> baseAddress;
    QStringList skipped; // log lines of elements left out
};

struct RegisterMapLoad {
    bool ok = false; // false: the file could not be parsed or held a bad number; nothing replaces the tree
    QString error;
    bool errorNamesFile = false; // the refusal of a file nested too deep, which names it already
    RegisterMapTree tree;
};

// Builds the tree of a register-map XML. A document whose root is not "chip", or without "core", gives
// an empty tree. A register whose offset is above 0xFF is left out and logged. XML nested deeper than the
// outside files' limit is refused, named as `name`, in the one pass that parses it.
RegisterMapLoad BuildRegisterMapTree(const QByteArray& xml, const QString& name = QString());

// The register map of a file: read as an outside file (a regular file of a few MiB at most, nested no
// deeper than a map needs), then built as above. A file that is no register map (its root is not
// "chip", or it has no "core") is refused too, so that a wrong choice keeps the tree it would replace;
// every refusal's error names the file.
RegisterMapLoad LoadRegisterMapFile(const QString& path);

// The row field text of a register or field node at the base address: "NAME,8008_0012,1[7:4]h".
QString RegisterNodeRowSpec(const NODE_STRU& node, uint32_t baseAddress);
// The node information lines the memo shows, the row field text first for a register or field.
QStringList RegisterNodeInfo(const NODE_STRU& node, uint32_t baseAddress);

// The first node whose caption equals the text exactly; -1 when none.
int FindRegisterNodeExact(const RegisterMapTree& tree, const QString& text);
// The next node after start (forwards) or before it (backwards), wrapping round, whose caption holds
// the needle, or whose row field text does; the start node is examined last. -1 when none matches.
int FindRegisterNodeStep(const RegisterMapTree& tree, const QString& needle, int start, bool forward,
                         uint32_t baseAddress);

// The choices of a field as its node information lists them after "enumeration:": "value:text" entries
// (blanks of the text as "_", "(default)" added for a default line) joined by ",", at most 255 of
// them; "None" for fewer than two.
QString RegisterChoiceText(const QStringList& infoLines);
