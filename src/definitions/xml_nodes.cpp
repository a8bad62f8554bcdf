#include "definitions/xml_nodes.h"

#include "base/outside_file.h"
#include "base/text_utils.h"

#include <QDomDocument>

#include <cmath>
#include <limits>

bool IsTextElement(const QDomNode& node) {
    if (!node.isElement())
        return false;
    const QDomNode child = node.firstChild();
    return !child.isNull() && child.nextSibling().isNull() && (child.isText() || child.isCDATASection());
}

QString NodeText(const QDomNode& node) {
    QString text;
    for (QDomNode child = node.firstChild(); !child.isNull(); child = child.nextSibling()) {
        if (child.isElement())
            throw XmlLoadError("Element " + node.nodeName() + " holds elements, not a text");
        if (child.isText() || child.isCDATASection())
            text += child.nodeValue();
    }
    return text;
}

QString NodeName(const QDomNode& node) {
    return node.isElement() ? node.nodeName() : QString();
}

QDomElement LoadXmlRoot(const QString& path, QDomDocument& document) {
    // A device, a FIFO, a file of more than a few MiB or one nested deeper than any definition file is
    // refused; the depth is checked while the one parse builds the document, never past its limit.
    const OutsideXmlDocument loaded = ReadOutsideXmlDocument(path, kMaxXmlFileBytes, document);
    if (!loaded.read.ok())
        throw XmlLoadError(loaded.read.message);
    if (!loaded.parseError.isEmpty())
        throw XmlLoadError(QString("%1: %2 (line %3)").arg(path, loaded.parseError).arg(loaded.parseLine));
    return document.documentElement();
}

float DefaultValueOf(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return 0.0f;
    bool ok = false;
    const double value = trimmed.toDouble(&ok);
    if (!ok)
        throw ConversionError(text, NumberKind::Real);
    // A double beyond the float range has no float to convert to; it reads as infinite, which every
    // integer use of a default then takes as no value.
    if (std::fabs(value) > std::numeric_limits<float>::max())
        return value < 0 ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}
