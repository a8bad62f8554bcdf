/*
 * Reads files whose path comes from outside, under limits of kind and size, and turns XML into a
 * DOM document under a limit of depth. OpenChecked does the opening for both CheckOutsideFile and
 * ReadOutsideFile; the bytes then go to CheckXmlDepth, or to CheckedDomBuilder when a document is
 * wanted. A failure travels as an OutsideFileRead with its refusal set, so callers test ok()
 * before using the bytes, and ThrowIfRefused turns such a value into an exception. XML that is not
 * well-formed is no refusal: its error text and line travel beside the read.
 */
#include "base/outside_file.h"

#include "base/program_log.h"

#include <QDir>
#include <QDomImplementation>
#include <QFile>
#include <QXmlStreamReader>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

OutsideFileRead Refused(OutsideFileRefusal refusal, const QString& path, const QString& what, int line = 0) {
    OutsideFileRead read;
    read.refusal = refusal;
    read.line = line;
    read.message = QString("File \"%1\" %2").arg(OutsideFileName(path), what);
    if (line > 0)
        read.message += QString(" (Line %1)").arg(line);
    return read;
}

// Only whole multiples are shortened, so the text is exact: 8388608 gives "8 MiB", while 1572864
// (one and a half) gives "1572864 bytes".
QString SizeText(qint64 bytes) {
    if (bytes >= 1024 * 1024 && bytes % (1024 * 1024) == 0)
        return QString("%1 MiB").arg(bytes / (1024 * 1024));
    return QString("%1 bytes").arg(bytes);
}

// A file that is there but not readable (no permission, a broken link) names the system's reason.
OutsideFileRead OpenRefusal(const QString& path, int error) {
    // Error 0 comes with the empty path, for which no system call was made, so there is no reason
    // to name.
    if (path.isEmpty() || error == 0)
        return Refused(OutsideFileRefusal::CannotOpen, path, "cannot be opened.");
    return Refused(OutsideFileRefusal::CannotOpen, path,
                   QString("cannot be opened: %1.").arg(QString::fromLocal8Bit(std::strerror(error))));
}

// The mode comes from stat or fstat, which follow links: a link to a folder is reported as a
// folder. A socket gets the last text.
OutsideFileRead KindRefusal(const QString& path, mode_t mode) {
    const char* kind = S_ISDIR(mode)                    ? "is a folder, not a file."
                       : S_ISFIFO(mode)                 ? "is a pipe, not a file."
                       : S_ISCHR(mode) || S_ISBLK(mode) ? "is a device, not a file."
                                                        : "is not a regular file.";
    return Refused(OutsideFileRefusal::NotRegular, path, kind);
}

// Closes the descriptor on every way out.
struct Descriptor {
    // Stays -1 until an open succeeds, which the destructor takes as nothing to close.
    int fd = -1;
    ~Descriptor() {
        if (fd >= 0)
            ::close(fd);
    }
};

// Opens without blocking (a FIFO with no writer would wait for ever) and checks the opened file
// itself, so that nothing swapped in between the checks is read.
OutsideFileRead OpenChecked(const QString& path, qint64 maxBytes, Descriptor& file, qint64& size) {
    const QByteArray name = QFile::encodeName(path);
    struct stat info {};
    if (path.isEmpty())
        return OpenRefusal(path, 0);
    if (::stat(name.constData(), &info) != 0)
        return OpenRefusal(path, errno);
    // A device or FIFO is refused before it is opened: opening some devices already acts.
    if (!S_ISREG(info.st_mode))
        return KindRefusal(path, info.st_mode);
    // O_NOCTTY keeps a terminal put in place after the stat from becoming the controlling one;
    // O_CLOEXEC keeps the descriptor out of programs started meanwhile.
    file.fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (file.fd < 0)
        return OpenRefusal(path, errno);
    if (::fstat(file.fd, &info) != 0)
        return OpenRefusal(path, errno);
    if (!S_ISREG(info.st_mode))
        return KindRefusal(path, info.st_mode);
    // Set only once the kind is settled, so the caller's 0 stands after an earlier refusal. A file
    // of exactly maxBytes passes.
    size = info.st_size;
    if (size > maxBytes)
        return Refused(OutsideFileRefusal::TooLarge, path,
                       QString("is too large (more than %1).").arg(SizeText(maxBytes)));
    // An empty result counts as ok(); the open descriptor stays with the caller's Descriptor,
    // positioned at the first byte.
    return {};
}

} // namespace

QString OutsideFileName(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// The descriptor is closed on return, so the answer holds only for this moment; ReadOutsideFile
// therefore repeats the checks on the file it opens itself.
OutsideFileRead CheckOutsideFile(const QString& path, qint64 maxBytes, qint64* size) {
    Descriptor file;
    qint64 bytes = 0;
    OutsideFileRead read = OpenChecked(path, maxBytes, file, bytes);
    if (size)
        *size = read.ok() ? bytes : 0;
    return read;
}

// Reads until the system reports the end of the file and uses the size from OpenChecked only as
// the first guess for the buffer.
OutsideFileRead ReadOutsideFile(const QString& path, qint64 maxBytes) {
    Descriptor file;
    qint64 size = 0;
    OutsideFileRead read = OpenChecked(path, maxBytes, file, size);
    if (!read.ok())
        return read;
    // The size may change while the file is read: never more than the limit and one byte is taken.
    QByteArray bytes(qsizetype(size) + 1, Qt::Uninitialized);
    qint64 total = 0;
    while (true) {
        // The buffer must have room before each read, since a read of zero bytes returns 0 and
        // would pass for the end. The one spare byte spares a steady file this branch: 100 bytes
        // go into a buffer of 101, and the next read returns 0.
        if (total == bytes.size()) {
            if (total > maxBytes)
                return Refused(OutsideFileRefusal::TooLarge, path,
                               QString("is too large (more than %1).").arg(SizeText(maxBytes)));
            // Here total is at most maxBytes, so the new size is always larger than the old one. A
            // file measured at 100 bytes that has grown fills 101, and the buffer becomes 4298
            // bytes or maxBytes + 1, whichever is less.
            bytes.resize(qsizetype(std::min<qint64>(maxBytes + 1, total * 2 + 4096)));
        }
        const ssize_t got = ::read(file.fd, bytes.data() + total, size_t(bytes.size() - total));
        // A signal came before any byte was read; the same read is simply repeated.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return Refused(OutsideFileRefusal::ReadFailed, path, "cannot be read.");
        if (got == 0)
            break;
        total += got;
    }
    if (total > maxBytes)
        return Refused(OutsideFileRefusal::TooLarge, path,
                       QString("is too large (more than %1).").arg(SizeText(maxBytes)));
    // Cuts off the tail that was never written, which is uninitialized memory.
    bytes.resize(qsizetype(total));
    read.bytes = std::move(bytes);
    return read;
}

// The root element counts as depth 1, so a maxDepth of 32 accepts 32 nested elements and refuses
// the 33rd.
OutsideFileRead CheckXmlDepth(const QByteArray& xml, const QString& name, int maxDepth) {
    // Fed in pieces: the reader decodes all it is given at once, and a refusal comes in the first ones.
    constexpr qsizetype kPiece = 64 * 1024;
    QXmlStreamReader reader;
    qsizetype fed = 0;
    int depth = 0;
    while (true) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        // This error only means that the reader has run dry, and addData lets it go on. The first
        // piece is loaded this way too, as the reader starts empty.
        if (reader.error() == QXmlStreamReader::PrematureEndOfDocumentError) {
            // Everything was fed and the document still breaks off: that is a matter of form, not
            // of depth, so it passes.
            if (fed >= xml.size())
                break;
            // For 100000 bytes the pieces are 65536 and 34464: mid() shortens the last one, while
            // fed runs on to 131072, hence the test with >= above.
            reader.addData(xml.mid(fed, kPiece));
            fed += kPiece;
            continue;
        }
        // True at the regular end and after any other parse error, so broken XML leaves here as
        // passed.
        if (reader.atEnd())
            break;
        if (token == QXmlStreamReader::StartElement && ++depth > maxDepth)
            return Refused(OutsideFileRefusal::TooDeep, name,
                           QString("nests its XML elements deeper than %1 levels.").arg(maxDepth),
                           int(reader.lineNumber()));
        if (token == QXmlStreamReader::EndElement)
            --depth;
    }
    return {};
}

OutsideFileRead ReadOutsideXml(const QString& path, qint64 maxBytes, int maxDepth) {
    OutsideFileRead read = ReadOutsideFile(path, maxBytes);
    if (!read.ok())
        return read;
    // This result carries no bytes, so it is returned only as a refusal; on success the first read
    // is handed on.
    OutsideFileRead deep = CheckXmlDepth(read.bytes, path, maxDepth);
    if (!deep.ok())
        return deep;
    return read;
}

namespace {
// Builds the document as QDomDocument::setContent does without namespace processing (the XML declaration
// as a processing instruction, comments, processing instructions, CDATA sections, text that is not only
// blanks), from a reader fed in pieces, and stops at the first element deeper than maxDepth.
class CheckedDomBuilder {
public:
    CheckedDomBuilder(QDomDocument& document, int maxDepth) : document_(document), maxDepth_(maxDepth) {}

    // False at a parse error or at the element too deep (tooDeepLine then holds its line).
    bool Build(const QByteArray& xml) {
        constexpr qsizetype kPiece = 64 * 1024;
        QXmlStreamReader reader;
        // Names keep their prefix as written, and qualifiedName() below passes them to the
        // document whole.
        reader.setNamespaceProcessing(false);
        qsizetype fed = 0;
        // An empty document gets its inside with its first node: made here, so that the node the
        // elements are appended to is that document and not an empty copy.
        (void)document_.createTextNode(QString());
        // The node that receives the next child. QDomNode is a shared handle, so appending through
        // it changes the document itself.
        QDomNode current = document_;
        int depth = 0;
        bool seenElement = false;
        while (true) {
            const QXmlStreamReader::TokenType token = reader.readNext();
            // Once all bytes are fed, the premature end falls through to hasError(), so a document
            // that breaks off, or an empty one, is reported as a parse error here.
            if (reader.error() == QXmlStreamReader::PrematureEndOfDocumentError && fed < xml.size()) {
                reader.addData(xml.mid(fed, kPiece));
                fed += kPiece;
                continue;
            }
            if (reader.hasError()) {
                error = reader.errorString();
                errorLine = int(reader.lineNumber());
                return false;
            }
            switch (token) {
            case QXmlStreamReader::StartDocument:
                // The version is empty when the file has no XML declaration, and then no
                // instruction is added.
                if (!reader.documentVersion().isEmpty()) {
                    QString value = QString("version='%1'").arg(reader.documentVersion());
                    if (!reader.documentEncoding().isEmpty())
                        value += QString(" encoding='%1'").arg(reader.documentEncoding());
                    if (reader.isStandaloneDocument())
                        value += " standalone='yes'";
                    current.appendChild(document_.createProcessingInstruction("xml", value));
                }
                break;
            case QXmlStreamReader::StartElement: {
                // Tested before the element is created, so the document never grows beyond
                // maxDepth levels.
                if (++depth > maxDepth_) {
                    tooDeepLine = int(reader.lineNumber());
                    return false;
                }
                seenElement = true;
                QDomElement element = document_.createElement(reader.qualifiedName().toString());
                for (const QXmlStreamAttribute& attribute : reader.attributes())
                    element.setAttribute(attribute.qualifiedName().toString(), attribute.value().toString());
                // appendChild returns the node just added, which becomes the parent of what
                // follows until its end tag.
                current = current.appendChild(element);
                break;
            }
            case QXmlStreamReader::EndElement:
                --depth;
                // After the root's end tag this is the document again, so comments that follow the
                // root are appended there.
                current = current.parentNode();
                break;
            case QXmlStreamReader::Characters:
                // CDATA is tested first and kept even when blank; plain text of blanks alone, such
                // as the indentation between tags, is dropped.
                if (reader.isCDATA())
                    current.appendChild(document_.createCDATASection(reader.text().toString()));
                else if (!reader.isWhitespace())
                    current.appendChild(document_.createTextNode(reader.text().toString()));
                break;
            case QXmlStreamReader::DTD: {
                // A document type is given at the document's making: what came before it moves over.
                QDomDocument typed(QDomImplementation().createDocumentType(reader.dtdName().toString(),
                                                                           reader.dtdPublicId().toString(),
                                                                           reader.dtdSystemId().toString()));
                // importNode makes a copy, so n keeps its place in the old document and
                // nextSibling() still leads on.
                for (QDomNode n = document_.firstChild(); !n.isNull(); n = n.nextSibling())
                    typed.appendChild(typed.importNode(n, true));
                // The assignment goes through the reference to the caller's document. Without
                // moving current as well, later nodes would land in the old one.
                document_ = typed;
                current = document_;
                break;
            }
            case QXmlStreamReader::Comment:
                current.appendChild(document_.createComment(reader.text().toString()));
                break;
            case QXmlStreamReader::ProcessingInstruction:
                current.appendChild(
                    document_.createProcessingInstruction(reader.processingInstructionTarget().toString(),
                                                          reader.processingInstructionData().toString()));
                break;
            case QXmlStreamReader::EntityReference:
                current.appendChild(document_.createEntityReference(reader.name().toString()));
                break;
            case QXmlStreamReader::EndDocument:
                return seenElement;
            default:
                break;
            }
        }
    }

    QString error;
    int errorLine = 0;
    // Line numbers start at 1, so 0 means that depth was not the reason for stopping.
    int tooDeepLine = 0;

private:
    QDomDocument& document_;
    int maxDepth_;
};
} // namespace

OutsideXmlDocument ParseXmlChecked(const QByteArray& xml, const QString& name, QDomDocument& document,
                                   int maxDepth) {
    OutsideXmlDocument result;
    // The builder appends to what it is given, so earlier content has to go first.
    document.clear();
    CheckedDomBuilder builder(document, maxDepth);
    if (builder.Build(xml))
        return result;
    // Nothing half built is handed on: a refused or broken file leaves an empty document, as setContent does.
    document.clear();
    if (builder.tooDeepLine > 0) {
        result.read = Refused(OutsideFileRefusal::TooDeep, name,
                              QString("nests its XML elements deeper than %1 levels.").arg(maxDepth),
                              builder.tooDeepLine);
        return result;
    }
    // The read stays unrefused here; only parseError makes the result's ok() false.
    result.parseError = builder.error;
    result.parseLine = builder.errorLine;
    return result;
}

OutsideXmlDocument ReadOutsideXmlDocument(const QString& path, qint64 maxBytes, QDomDocument& document,
                                          int maxDepth) {
    OutsideFileRead read = ReadOutsideFile(path, maxBytes);
    if (!read.ok()) {
        // Earlier content is dropped even when the file cannot be read, so it is not taken for
        // this file's.
        document.clear();
        return {read, {}, 0};
    }
    OutsideXmlDocument result = ParseXmlChecked(read.bytes, path, document, maxDepth);
    // A broken document still gets its bytes; a refusal for depth must not be overwritten by the
    // successful read.
    if (result.read.ok())
        result.read = std::move(read);
    return result;
}

OutsideFileRead TooManyRows(const QString& path, int maxRows) {
    return Refused(OutsideFileRefusal::TooManyRows, path, QString("has more than %1 rows.").arg(maxRows));
}

OutsideFileRead ContentRefusal(const QString& path, const QString& what, int line) {
    OutsideFileRead read;
    read.refusal = OutsideFileRefusal::NotItsFormat;
    read.line = line;
    read.message = line > 0
                       ? QString("File \"%1\", line %2: %3").arg(OutsideFileName(path)).arg(line).arg(what)
                       : QString("File \"%1\": %2").arg(OutsideFileName(path), what);
    return read;
}

// The base class gets the message as UTF-8; refusal and line are copied, the bytes are not.
OutsideFileError::OutsideFileError(const OutsideFileRead& read)
    : OperationError(read.message.toStdString()), refusal(read.refusal), line(read.line) {}

void ThrowIfRefused(const OutsideFileRead& read) {
    if (!read.ok())
        throw OutsideFileError(read);
}

bool IsXmlRoot(const QDomElement& root, const QString& tag) {
    return !root.isNull() && root.tagName() == tag;
}

// A missing root gives false without a log line; only a root of another name is logged.
bool HasInfoRoot(const QDomElement& root) {
    if (root.isNull())
        return false;
    if (root.tagName() != "Info") {
        LogLine("No Info");
        return false;
    }
    return true;
}
