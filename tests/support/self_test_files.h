/*
 * Builds the text of a self-test definition by nesting string helpers: a field goes into a
 * one-field return group, the group into an item, the items into the whole document. The disk is
 * touched only by WriteFile and ReadFile. Definition and DemoInfo state the same identity, so a
 * change to one needs the same change in the other; DemoInfo has the chip number and the self-test
 * version with an 0x prefix that the XML text lacks.
 */
#pragma once

#include "fault_matches.h"

#include "tools/self_test_xml.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>

// Self-test definition files for the tests: the demo chip's two items, each reading one register.
namespace self_test_files {

inline QString Item(const QString& name, const QString& command, const QString& group) {
    // One arg call with three strings fills the marks in a single pass, so a %2 inside the name
    // would stay as text.
    return QString("<TestItem><ItemName>%1</ItemName><VendorCommand>%2</VendorCommand>"
                   "<ReturnGroup>%3</ReturnGroup></TestItem>\n")
        .arg(name, command, group);
}

inline QString Field(const QString& mnemonic, const QString& high, const QString& low) {
    // The mnemonic fills two elements: Ver gives the mnemonic Ver and the data name "Ver Name".
    return QString(
               "<field><mnemonic>%1</mnemonic><DataName>%1 Name</DataName><DataLength>2</DataLength>"
               "<DataUnit>u</DataUnit><DataHighSpec>%2</DataHighSpec><DataLowSpec>%3</DataLowSpec></field>")
        .arg(mnemonic, high, low);
}

inline QString OneField(const QString& mnemonic, const QString& high, const QString& low) {
    return "<ReturnGroupWidth>1</ReturnGroupWidth>" + Field(mnemonic, high, low);
}

// The chip's version register and its 16-bit part number, as the demo chip answers them.
inline QString DemoItems() {
    return Item("ChipVersion", "0xF7,0x00,0x00,0x80,0x08,0x00,0x08,0x00,0x00,0x04,0x00,0x00",
                OneField("Ver", "$chipversion", "1")) +
           Item("PartNumber", "0xF7, 0x02, 0x00, 0x80, 0x08, 0x00, 0x0A, 0x00, 0x00, 0x04",
                OneField("PN", "$chipnum", "$chipnum"));
}

inline QString Definition(const QString& items = DemoItems(), const QString& extraInfo = {}) {
    return "<?xml version=\"1.0\"?>\n<Info>\n<ProductName>Demo Fan Driver</ProductName>\n"
           "<ChipNum>4D21</ChipNum>\n<ChipVersion>2</ChipVersion>\n<ICCode>6</ICCode>\n"
           "<SelfTestVersion>0102</SelfTestVersion>\n<ReleaseDate>2026/12/01</ReleaseDate>\n"
           "<FWVersion>C001</FWVersion>\n<SiteNumber>4</SiteNumber>\n" +
           extraInfo + items + "</Info>\n";
}

inline bool WriteFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // A short write counts as a failure too.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

inline QByteArray ReadFile(const QString& path) {
    QFile file(path);
    // An unreadable file and an empty one give the same empty array.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The demo chip's identity as the self-test and queue files carry it.
inline SelfTestInfo DemoInfo() {
    SelfTestInfo info;
    info.ChipNum = "0x4D21";
    info.ChipVersion = "2";
    info.ICCode = "6";
    info.SelfTestVersion = "0x0102";
    info.ReleaseDate = "2026/12/01";
    return info;
}

} // namespace self_test_files
