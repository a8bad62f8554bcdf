/*
 * Checks the Base64 codec in both directions with table rows: each _data method fills the columns
 * that the test method of the same name fetches by name and type, once per row. Decoding is also
 * given malformed text.
 */
#include "base/base64_codec.h"

#include <QTest>

class Base64CodecTest : public QObject {
    Q_OBJECT
private slots:
    void base64Encode_data();
    void base64Encode();
    void base64Decode_data();
    void base64Decode();
};

void Base64CodecTest::base64Encode_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QByteArray() << "";
    QTest::newRow("one byte") << QByteArray("f") << "Zg==";
    QTest::newRow("two bytes") << QByteArray("fo") << "Zm8=";
    QTest::newRow("three bytes") << QByteArray("foo") << "Zm9v";
    // The bits regroup as 63, 63, 58, 0, which gives "//6A".
    QTest::newRow("high bytes") << QByteArray("\xFF\xFE\x80", 3) << "//6A";
    QTest::newRow("key line") << QByteArray("[SHEET]") << "W1NIRUVUXQ==";
}

void Base64CodecTest::base64Encode() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(Base64Encode(bytes), text);
}

void Base64CodecTest::base64Decode_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("padded") << "W1NIRUVUXQ==" << QByteArray("[SHEET]");
    // Ten characters carry 60 bits: seven bytes, with four bits left over and dropped.
    QTest::newRow("unpadded") << "W1NIRUVUXQ" << QByteArray("[SHEET]");
    QTest::newRow("one pad") << "Zm8=" << QByteArray("fo");
    QTest::newRow("empty") << "" << QByteArray();
    QTest::newRow("slash") << "//6A" << QByteArray("\xFF\xFE\x80", 3);
    // A blank is not skipped: it is the value 63 in its place and shifts the rest.
    QTest::newRow("blank inside") << "Zm9v YmFy" << QByteArray("foo\xFD\x89\x85", 6);
    // The character 0xE9 also counts as 63: 63, 38, 5, 50 pack into FE 61 72.
    QTest::newRow("high character") << QString("Zm9v") + QChar(0xE9) + "mFy"
                                    << QByteArray("foo\xFE\x61\x72", 6);
    QTest::newRow("stops at first =") << "Zg==Zm8=" << QByteArray("f");
    // Y alone brings six bits, too few for a byte.
    QTest::newRow("lone trailing char dropped") << "Zm9vY" << QByteArray("foo");
}

void Base64CodecTest::base64Decode() {
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(Base64Decode(text), bytes);
}

// Runs without an application object.
QTEST_APPLESS_MAIN(Base64CodecTest)
#include "tst_base64_codec.moc"
