#pragma once

#include "base/operation_edge.h"

#include <QByteArray>
#include <QDomDocument>
#include <QDomElement>
#include <QString>

#include <cstdint>

// The one way a file that a user or a line names is read: a regular file only (a FIFO, a device or a
// folder is refused without blocking), and never more bytes than its format can have.

enum class OutsideFileRefusal : uint8_t {
    None,
    CannotOpen,   // missing or not readable
    NotRegular,   // FIFO, device, socket or folder
    TooLarge,     // more bytes than the format can have
    ReadFailed,   // an error while reading
    TooDeep,      // XML nested deeper than its format
    TooManyRows,  // more lines or rows than the reader takes
    NotItsFormat, // content that is not what the reader takes
};

struct OutsideFileRead {
    QByteArray bytes;
    OutsideFileRefusal refusal = OutsideFileRefusal::None;
    QString message; // names the file and what is wrong; empty when read
    int line = 0;    // where the refusal was found inside the file, when it was

    bool ok() const { return refusal == OutsideFileRefusal::None; }
};

constexpr qint64 kMaxTextFileBytes = 1024 * 1024;
constexpr qint64 kMaxXmlFileBytes = 8 * 1024 * 1024;
constexpr int kMaxXmlDepth = 32;

// The whole file when it is a regular file of at most maxBytes bytes; otherwise no bytes and a
// refusal whose message names the file.
OutsideFileRead ReadOutsideFile(const QString& path, qint64 maxBytes);

// The same checks without reading the bytes: whether the file may be read, and its size.
OutsideFileRead CheckOutsideFile(const QString& path, qint64 maxBytes, qint64* size = nullptr);

// Reads an XML file as above and refuses it, before any document is built from it, when its elements
// nest deeper than maxDepth. A document that is not well-formed passes: its own parser reports it.
OutsideFileRead ReadOutsideXml(const QString& path, qint64 maxBytes, int maxDepth = kMaxXmlDepth);

// An XML file read as ReadOutsideXml reads it, its document built in the same pass that checks the depth:
// the bytes are parsed once. The read is refused, with ReadOutsideXml's message, when the file cannot be
// read or nests deeper than maxDepth; a document that is not well-formed is not refused, and gives
// QDomDocument::setContent's error text and line in parseError and parseLine.
struct OutsideXmlDocument {
    OutsideFileRead read;
    QString parseError; // empty when the document was built
    int parseLine = 0;

    bool ok() const { return read.ok() && parseError.isEmpty(); }
};
OutsideXmlDocument ReadOutsideXmlDocument(const QString& path, qint64 maxBytes, QDomDocument& document,
                                          int maxDepth = kMaxXmlDepth);
// The same for XML that comes as bytes, named as messages name it.
OutsideXmlDocument ParseXmlChecked(const QByteArray& xml, const QString& name, QDomDocument& document,
                                   int maxDepth = kMaxXmlDepth);

// Whether a document's element is there and named `tag`, the root every XML reader checks first.
bool IsXmlRoot(const QDomElement& root, const QString& tag);
// The DEF and language readers' check: an "Info" root; a root of another name is logged as "No Info".
bool HasInfoRoot(const QDomElement& root);

// The depth check alone, for XML that comes as bytes; an empty text when it passes, else the message
// for the file named.
OutsideFileRead CheckXmlDepth(const QByteArray& xml, const QString& name, int maxDepth = kMaxXmlDepth);

// The refusal of a reader that found more rows than it takes.
OutsideFileRead TooManyRows(const QString& path, int maxRows);

// The refusal of a file whose content is not what its reader takes: what is wrong, and the line
// where it was found (0 when there is none).
OutsideFileRead ContentRefusal(const QString& path, const QString& what, int line = 0);

// The file named as messages name it.
QString OutsideFileName(const QString& path);

// A refusal that ends the operation at hand; its edge logs it and shows its message.
class OutsideFileError : public OperationError {
public:
    explicit OutsideFileError(const OutsideFileRead& read);
    OutsideFileRefusal refusal;
    int line;
};

// Throws OutsideFileError when the read was refused.
void ThrowIfRefused(const OutsideFileRead& read);
