#pragma once

#include <QDomNode>
#include <QString>

#include <stdexcept>

// Raised by a DEF or REG document that cannot be read or whose element holds elements where a text
// is read; the loader that owns the operation catches it at its edge.
class XmlLoadError : public std::runtime_error {
public:
    explicit XmlLoadError(const QString& text) : std::runtime_error(text.toStdString()), text(text) {}
    QString text;
};

// An element whose only child is text.
bool IsTextElement(const QDomNode& node);
// The text of an element: empty without children; an element holding elements has no text to read.
QString NodeText(const QDomNode& node);
// The node's element name, the empty text for comments and other nodes.
QString NodeName(const QDomNode& node);
// The document element of a file; throws XmlLoadError when the file cannot be read or parsed.
QDomElement LoadXmlRoot(const QString& path, QDomDocument& document);
// The DEF number conversion: a decimal number, 0.0 for the empty text; throws ConversionError.
float DefaultValueOf(const QString& text);
