/*
 * Checks the table that maps definition field names to element records, the parsers for attribute
 * keywords and address specs, and the reset done by InitializeElements. The table and parser tests
 * need no setup. The two reset tests first fill the state shared through Definitions(), Pool() and
 * Parameters(), then look at what is cleared and what survives; both open a TestHome before
 * touching that state. The parser tests are data-driven, with the _data slots supplying the rows
 * that their partners fetch.
 */
#include "base/text_utils.h"
#include "def_test_util.h"
#include "definitions/def_field_names.h"
#include "definitions/definitions_state.h"
#include "definitions/element_records.h"
#include "parameters/parameters_state.h"
#include "test_home.h"
#include "tuning/tuning_state.h"

#include <QSet>
#include <QTest>

class ElementRecordsTest : public QObject {
    Q_OBJECT
private slots:
    void nameTable();
    void attributeClassOf_data();
    void attributeClassOf();
    void parseAddressSpec_data();
    void parseAddressSpec();
    void parseAddressSpecRejects_data();
    void parseAddressSpecRejects();
    void initializeElements();
    void initializeElementsKeepsConditionsDuringReload();
};

void ElementRecordsTest::nameTable() {
    // A slice and a position make one listing, and two listings may share a record. Counting
    // listings, distinct record indexes and distinct names separately shows that sharing goes by
    // name: one name is one record.
    int listings = 0;
    QSet<int> records;
    QSet<QString> names;
    for (int s = 0; s < kDefSliceCount; ++s) {
        for (int p = 0; p < kDefSliceSizes[s]; ++p) {
            ++listings;
            records.insert(DefElementIndex(s, p));
            names.insert(DefFieldName(s, p));
            QCOMPARE(DefElementIndexOf(DefFieldName(s, p)), DefElementIndex(s, p));
        }
    }
    QCOMPARE(listings, kDefNameCount);
    QCOMPARE(records.size(), kDefElementCount);
    QCOMPARE(names.size(), kDefElementCount);
    // Together with the distinct count above, a highest index of count - 1 means that the indexes
    // run from 0 without gaps, as long as none is negative.
    QCOMPARE(*std::max_element(records.begin(), records.end()), kDefElementCount - 1);
    QCOMPARE(QString(DefFieldName(kSliceSpeedParam, 3)), QString("vInputPWMDutyResolutionBit"));
    QCOMPARE(QString(DefFieldName(kSliceMonitorParam, 4)), QString("vInputPWMDutyResolutionBit"));
    QCOMPARE(DefElementIndex(kSliceSpeedParam, 3), DefElementIndex(kSliceMonitorParam, 4));
    QCOMPARE(QString(DefFieldName(kSliceSpeedEdit, 4)), QString("aSpeedSlope1"));
    QCOMPARE(QString(DefFieldName(kSliceSpeedEdit, 19)), QString("aSpeedCurveOffset4"));
    QCOMPARE(QString(DefFieldName(kSliceTestRegister, 5)), QString("cDisableHBTestMode"));
    QCOMPARE(DefElementIndexOf("cDisableHBTestMode"), kDefElementCount - 1);
    QCOMPARE(DefElementIndexOf("aotpbank"), -1);
}

void ElementRecordsTest::attributeClassOf_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("cls");
    const char* keywords[] = {"SKIP",      "HIDDEN",     "VISIBLE",   "NORMAL",   "OTPSKIP",
                              "OTPHIDDEN", "OTPVISIBLE", "OTPNORMAL", "CONSTANE", "REGULAR"};
    // The keyword's position in the array is the expected class number, so reordering the array
    // changes what is tested: SKIP is 0, NORMAL is 3 and OTPNORMAL is 7.
    for (int i = 0; i < 10; ++i)
        QTest::newRow(keywords[i]) << QString(keywords[i]) << i;
    QTest::newRow("blanks around") << " NORMAL " << 3;
    QTest::newRow("tab and newline") << "\tOTPNORMAL\n" << 7;
    // Text that matches no keyword exactly, apart from outer blanks, gives 0, the same class as
    // SKIP.
    QTest::newRow("lower case") << "normal" << 0;
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("CONSTANT") << "CONSTANT" << 0;
    QTest::newRow("inner blank") << "OTP NORMAL" << 0;
}

void ElementRecordsTest::attributeClassOf() {
    QFETCH(QString, text);
    QFETCH(int, cls);
    QCOMPARE(int(AttributeClassOf(text)), cls);
}

void ElementRecordsTest::parseAddressSpec_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<uint>("address");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("msb");
    QTest::addColumn<int>("lsb");
    QTest::newRow("register") << "DEFAULT,8008_0000,1[7:0]h" << 0x80080000u << 1 << 7 << 0;
    // The underscore only groups digits: 0000_00A3 is read as 0xA3. The last item then splits into
    // width 2, high bit 15 and low bit 8.
    QTest::newRow("16-bit high byte") << "DEFAULT,0000_00A3,2[15:8]h" << 0xA3u << 2 << 15 << 8;
    QTest::newRow("blanks after commas") << "DEFAULT, 8008_0000, 1[3:2]h" << 0x80080000u << 1 << 3 << 2;
    QTest::newRow("quoted mnemonic") << "\"MY REG\",8008_0041,1[4:4]h" << 0x80080041u << 1 << 4 << 4;
}

void ElementRecordsTest::parseAddressSpec() {
    QFETCH(QString, text);
    QFETCH(uint, address);
    QFETCH(int, size);
    QFETCH(int, msb);
    QFETCH(int, lsb);
    const AddressSpec spec = ParseAddressSpec(text);
    QCOMPARE(spec.address, address);
    QCOMPARE(int(spec.width), size);
    QCOMPARE(int(spec.msb), msb);
    QCOMPARE(int(spec.lsb), lsb);
}

void ElementRecordsTest::parseAddressSpecRejects_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("two items") << "DEFAULT,8008_0000";
    QTest::newRow("address not hex") << "DEFAULT,8008_00G0,1[7:0]h";
    QTest::newRow("no bit range") << "DEFAULT,8008_0000,1h";
    QTest::newRow("no colon") << "DEFAULT,8008_0000,1[7]h";
    // A blank in the mnemonic shifts the items: item 1 is then "REG".
    QTest::newRow("blank in mnemonic") << "MY REG,8008_0010,1[7:0]h";
    QTest::newRow("width not a digit") << "DEFAULT,8008_0000,x[7:0]h";
}

void ElementRecordsTest::parseAddressSpecRejects() {
    QFETCH(QString, text);
    QVERIFY_THROWS_EXCEPTION(ConversionError, ParseAddressSpec(text));
}

void ElementRecordsTest::initializeElements() {
    TestHome home;
    LogCapture log(home.File("test.Log"));
    DefinitionsState& defs = Definitions();
    // The count must start at zero, otherwise the comparison with kDefSliceSizes after the call
    // would not show that InitializeElements filled it in.
    QCOMPARE(int(defs.DefElementCounts[0]), 0);
    for (ElementRecord& record : defs.DefElements) {
        record.address = 0x80080001;
        record.name = "x";
        record.value = 2.5f;
        record.attrClass = 3;
    }
    Pool(kPoolIcInformation).Attrs[15].address = 5;
    Pool(kPoolPwm).Attrs[0].address = 7;
    defs.MotionComboPrevIndex[13] = 4;
    // Column 0 is to be emptied below its header. Rows 1 and 29 are the probes for that, while the
    // header and the cell in column 1 must survive.
    Parameters().otp_grid->SetCell(0, 0, "header");
    Parameters().otp_grid->SetCell(0, 1, "row1");
    Parameters().otp_grid->SetCell(0, 29, "row29");
    Parameters().otp_grid->SetCell(1, 1, "file");
    defs.VLE.Append("k", "v");
    defs.vle_cond_pool.Append("tOpenLoopMode", "1");

    InitializeElements();

    for (const ElementRecord& record : defs.DefElements) {
        QCOMPARE(record.address, 0u);
        QCOMPARE(record.name, QString());
        QCOMPARE(record.value, 0.0f);
        QCOMPARE(int(record.attrClass), 0);
    }
    for (int s = 0; s < kDefSliceCount; ++s)
        QCOMPARE(defs.DefElementCounts[s], kDefSliceSizes[s]);
    QCOMPARE(Pool(kPoolIcInformation).Attrs[15].address, 0u);
    QCOMPARE(Pool(kPoolPwm).Attrs[0].address, 7u); // the parameter pools are not this function's
    QCOMPARE(int(defs.MotionComboPrevIndex[13]), 0);
    QCOMPARE(Parameters().otp_grid->Cell(0, 0), QString("header"));
    QCOMPARE(Parameters().otp_grid->Cell(0, 1), QString());
    QCOMPARE(Parameters().otp_grid->Cell(0, 29), QString());
    QCOMPARE(Parameters().otp_grid->Cell(1, 1), QString("file"));
    QCOMPARE(defs.VLE.RowCount(), 0);
    QCOMPARE(defs.vle_cond_pool.RowCount(), 0);
    QVERIFY(log.Lines().contains("InitializeElements"));
}

void ElementRecordsTest::initializeElementsKeepsConditionsDuringReload() {
    TestHome home;
    Definitions().vle_cond_pool.Append("tOpenLoopMode", "1");
    Definitions().VLE.Append("k", "v");
    // With this flag set the reset keeps vle_cond_pool, which a loop-mode reload still needs to
    // choose its cases, but VLE is emptied as usual.
    Definitions().FeedbackModeReload = 1;
    InitializeElements();
    QCOMPARE(Definitions().vle_cond_pool.Value("tOpenLoopMode"), QString("1"));
    QCOMPARE(Definitions().VLE.RowCount(), 0);
}

QTEST_GUILESS_MAIN(ElementRecordsTest)
#include "tst_element_records.moc"
