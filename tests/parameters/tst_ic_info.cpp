/*
 * Checks the IC information read, the pool lookup, the interface mode switch and the identity
 * recheck against an emulated chip. Most tests build an IdentificationFixture, require
 * IdentifyCore to report state 0, then alter the program's state or the emulated chip and call the
 * code under test. A read fills the grid, caption in column 0 and value in column 1, and notes in
 * IcInfoComboRows which grid row belongs to which pool entry. The tests work on the program-wide
 * state behind Chip(), Config(), Definitions() and Parameters(). Command traffic is judged by
 * taking a Mark before the call and looking at the records Since it.
 */
#include "chip/chip_state.h"
#include "config/config_state.h"
#include "config/model_catalogue.h"
#include "definitions/control_pools.h"
#include "definitions/definitions_state.h"
#include "definitions/element_records.h"
#include "device/device_state.h"
#include "identification_fixture.h"
#include "parameters/ic_info.h"
#include "parameters/parameters_state.h"
#include "sync_test_util.h"

#include <QTest>

// The IC information read from the emulated demo chip, the pool lookup and the identity recheck.
class IcInfoTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs the private slots in the order declared here. A slot whose name ends in _data
    // supplies the rows for the test of the same name, so the pair must be renamed together.
    void nothingWithoutABurnTable();
    void demoChipRowsInReadOrder();
    void hourAboveTwentyThreeShowsTwentyThree();
    void failedOtpReadKeepsTheRowsBefore();
    void otpSkipFieldHasNoRow();
    void zeroPartNumberShowsTheProbedProtection();
    void apBufferModeTakesTheSignature();
    void rowsFollowTheSettingsGiven_data();
    void rowsFollowTheSettingsGiven();
    void findEntry_data();
    void findEntry();
    void findEntryOfAZeroRecordInAnEmptyPool();
    void interfaceModeBlocks_data();
    void interfaceModeBlocks();
    void recheckSameChip();
    void recheckDoubts_data();
    void recheckDoubts();
};

namespace {
// Hands out the live grid, not a copy: text a test puts in here is what the next read finds and
// overwrites.
StringGridModel& Info() {
    return *Chip().ic_info_grid;
}

// The read as the window makes it: the settings and the state are the program's.
uint8_t ReadFromChip() {
    // Settings and state are gathered anew on each call, so a change to Config(), Definitions() or
    // Parameters() made just before the call takes effect in that read.
    return ReadIcInfo(*Parameters().otp_grid, Info(), "CheckSum",
                      IcInfoSettingsOf(Config(), Chip(), Definitions()),
                      IcInfoStateOf(Config(), Device(), Chip(), Parameters()));
}

QStringList Rows(int column) {
    QStringList texts;
    // The last grid row is left out because a finished read leaves one row more than it filled: 14
    // captions give a RowCount of 15, and rows 0 to 13 are returned. A grid of one row or none
    // gives an empty list.
    for (int row = 0; row < Info().RowCount() - 1; ++row)
        texts << Info().Cell(column, row);
    return texts;
}
} // namespace

void IcInfoTest::nothingWithoutABurnTable() {
    IdentificationFixture fixture;
    // Blanks rather than an empty cell: text made only of spaces must count as no burn table too.
    Parameters().otp_grid->SetCell(0, 1, "  ");
    Info().SetRowCount(3);
    const uint64_t mark = fixture.Mark();
    QCOMPARE(ReadFromChip(), uint8_t(0));
    // The refusal has to come before the first command, so the log since the mark stays empty and
    // the grid gets no Part Number row.
    QVERIFY(fixture.Since(mark).empty());
    QCOMPARE(Info().Cell(0, 0), QString());
}

void IcInfoTest::demoChipRowsInReadOrder() {
    IdentificationFixture fixture;
    QCOMPARE(fixture.IdentifyCore().state, uint8_t(0));
    QCOMPARE(ReadFromChip(), uint8_t(1));

    const QString alias = Definitions().ModelInfo.Alias;
    // Both lists are compared whole, so the order is part of the check. Die X and Die Y show their
    // bytes as hex digits, 0x12 as "12", while day and hour are decimal: the low bits of 0xEE give
    // 14, and those of 0xE9 give 9.
    QStringList captions{"Part Number",  "OTP Map Version",
                         "OTP Bank",     "CheckSum:",
                         "Read Protect", "Bypass Wait I2C",
                         "I2C Timeout",  "Reload Default",
                         "CP Version",   "FT Version",
                         "Die X",        "Die Y",
                         "Day",          "Hour"};
    // Blank OTP byte 0, factory bytes 0x16, 0xF1, 0x12, 0x34, 0xEE, 0xE9; bank 1 in use, its checksum
    // blank. With the option AP_BUFFER_CHECK off neither the chip version nor the IC code has a row.
    QStringList values{alias.isEmpty() ? "Qm4D21" : alias,
                       "F",
                       "1",
                       "FF",
                       "1",
                       "1",
                       "3",
                       "1",
                       "1",
                       "1",
                       "12",
                       "34",
                       "14",
                       "9"};
    // Each release date adds a row only when it is set, so the demo chip shows 14, 15 or 16 rows.
    // Caption and value are appended together to keep the two lists aligned, with DEF before REG.
    if (!Definitions().ModelInfo.DefReleaseDate.isEmpty()) {
        captions << "DEF XML";
        values << Definitions().ModelInfo.DefReleaseDate;
    }
    if (!Definitions().RegXmlReleaseDate.isEmpty()) {
        captions << "REG XML";
        values << Definitions().RegXmlReleaseDate;
    }
    QCOMPARE(Rows(0), captions);
    QCOMPARE(Rows(1), values);
    QCOMPARE(Info().RowCount(), captions.size() + 1);

    // The unprotected demo chip: the field equals cOTPDisableWriteOnly's default.
    QCOMPARE(Parameters().IcReadProtected, uint8_t(0));
    // One entry index serves the pool's Combos and Attrs as well as IcInfoComboRows.
    // FindIcInfoEntry gives -1 for an unknown field, so the casts to size_t below rely on the
    // element being in the pool.
    ControlPool& pool = Pool(kPoolIcInformation);
    const int bank = FindIcInfoEntry(Element("aOTPBank"));
    // Row 2 is where "OTP Bank" stands in the captions above, counted from 0.
    QCOMPARE(Parameters().IcInfoComboRows[size_t(bank)], 2);
    QVERIFY(pool.Combos[size_t(bank)].Visible);
    // Fields of class VISIBLE (the I2C modes with ENABLE_I2C_AFTER_BURN off) are shown disabled, at
    // their DEF default.
    const int reload = FindIcInfoEntry(Element("aEnableReLoadDefaultTable"));
    QVERIFY(pool.Combos[size_t(reload)].Visible);
    QVERIFY(!pool.Combos[size_t(reload)].Enabled);
    QCOMPARE(pool.Combos[size_t(reload)].ItemIndex, 1);
    const int code = FindIcInfoEntry(Element("aICCode"));
    QVERIFY(!pool.Combos[size_t(code)].Visible);
    // A field without a row is marked twice: its combo is hidden and its recorded row is -1.
    QCOMPARE(Parameters().IcInfoComboRows[size_t(code)], -1);
}

void IcInfoTest::hourAboveTwentyThreeShowsTwentyThree() {
    IdentificationFixture fixture;
    QCOMPARE(fixture.IdentifyCore().state, uint8_t(0));
    // The hour sits in the low five bits of byte 6. The factory value 0xE9 gives 9, while 0xFF
    // gives 31, which is past the last hour and must be held at 23.
    fixture.emulator->Chip().OtpArray().Poke(0x06, 0xFF);
    QCOMPARE(ReadFromChip(), uint8_t(1));
    const int hourRow = int(Rows(0).indexOf("Hour"));
    QVERIFY(hourRow >= 0);
    QCOMPARE(Info().Cell(1, hourRow), QString("23"));
    // The combo's index is limited in the same way as the grid text, so the two show the same
    // hour.
    QCOMPARE(Pool(kPoolIcInformation).Combos[size_t(FindIcInfoEntry(Element("TimeHour")))].ItemIndex, 23);
}

void IcInfoTest::failedOtpReadKeepsTheRowsBefore() {
    IdentificationFixture fixture;
    QCOMPARE(fixture.IdentifyCore().state, uint8_t(0));
    // Twenty rows and the text "old" act as markers: a read that cleared or resized the grid
    // before it had succeeded would destroy them.
    Info().SetRowCount(20);
    Info().SetCell(0, 5, "old");
    // The OTP read data register: the map version, the first OTP field, cannot be read.
    fixture.emulator->Faults().FailWhere(RegAt(CommandFamily::RegRead8, 0x03));
    QCOMPARE(ReadFromChip(), uint8_t(0));
    QCOMPARE(Info().Cell(0, 0), QString("Part Number"));
    QCOMPARE(Info().RowCount(), 20);
    QCOMPARE(Info().Cell(0, 5), QString("old"));
}

void IcInfoTest::otpSkipFieldHasNoRow() {
    IdentificationFixture fixture;
    QCOMPARE(fixture.IdentifyCore().state, uint8_t(0));
    // Runs one read and returns how many commands it sent. The -1 keeps a failed read apart from a
    // real command count.
    const auto commandsOfARead = [&fixture] {
        const uint64_t mark = fixture.Mark();
        const uint8_t read = ReadFromChip();
        return read == 1 ? int(fixture.Since(mark).size()) : -1;
    };
    const int normal = commandsOfARead();
    const int cp = FindIcInfoEntry(Element("CPVersion"));
    // The class is changed in the live pool after identification, so the next read has to look at
    // it afresh.
    Pool(kPoolIcInformation).Attrs[size_t(cp)].attrClass = kAttrOtpSkip;
    // The field is still read, with the same commands.
    QCOMPARE(commandsOfARead(), normal);
    QVERIFY(!Rows(0).contains("CP Version"));
    // The rows below move up and leave no gap: FT Version goes from row 9 to row 8, directly after
    // Reload Default in row 7.
    QCOMPARE(Rows(0).indexOf("FT Version"), Rows(0).indexOf("Reload Default") + 1);
    QVERIFY(!Pool(kPoolIcInformation).Combos[size_t(cp)].Visible);
    QCOMPARE(Parameters().IcInfoComboRows[size_t(cp)], -1);
}

void IcInfoTest::zeroPartNumberShowsTheProbedProtection() {
    IdentificationFixture fixture;
    QCOMPARE(fixture.IdentifyCore().state, uint8_t(0));
    // The new chip is inserted after identification and IdentifyCore is not run again, so the
    // probed protection is simply what the test stores in IcReadProtected.
    ChipSetup setup;
    setup.partNumber = 0;
    fixture.emulator->InsertChip(setup);
    // An alias would take the place of the part number in row 0 and hide the model name used for
    // part number zero.
    Definitions().ModelInfo.Alias.clear();
    Parameters().IcReadProtected = 1;
    QCOMPARE(ReadFromChip(), uint8_t(1));
    QCOMPARE(Info().Cell(1, 0), QString::asprintf("Qm%X", kZeroPartNumberModel));
    const int protectRow = int(Rows(0).indexOf("Read Protect"));
    // Row 0 is the part number, so a row that was found is above 0; the test also rejects the -1
    // of a missing caption.
    QVERIFY(protectRow > 0);
    // The OTP field reads 1 (unprotected); the probed state stands instead.
    QCOMPARE(Info().Cell(1, protectRow), QString("1"));
    QCOMPARE(Parameters().IcReadProtected, uint8_t(1));

    // The first read cannot tell the sources apart, since the OTP field and the probed state are
    // both 1. With the same chip and only the state set to 0, a displayed "0" must come from the
    // state.
    Parameters().IcReadProtected = 0;
    QCOMPARE(ReadFromChip(), uint8_t(1));
    QCOMPARE(Info().Cell(1, protectRow), QString("0"));
}

void IcInfoTest::apBufferModeTakesTheSignature() {
    IdentificationFixture fixture;
    QCOMPARE(fixture.IdentifyCore().state, uint8_t(0));
    // Item 0 of the signature becomes the part name, item 2 the chip version and item 3 the IC
    // code, so "Fan1", "2" and "6" are expected below. The part number 4D21 gets no row of its own
    // while a name is given.
    Chip().model.NewModelSignature = "Fan1,4D21,2,6,R.xml,D.xml";
    Device().ApBufferMode = 1;
    const uint64_t mark = fixture.Mark();
    QCOMPARE(ReadFromChip(), uint8_t(1));
    QStringList captions{"Part Number", "Chip Version", "IC Code", "CP Version", "FT Version",
                         "Die X",       "Die Y",        "Day",     "Hour"};
    QStringList values{"Fan1", "2", "6", "1", "1", "12", "34", "14", "9"};
    // Only the first nine rows are compared, because release date rows may follow them.
    QCOMPARE(Rows(0).mid(0, captions.size()), captions);
    QCOMPARE(Rows(1).mid(0, values.size()), values);
    // The read in this mode must not open the link, though the version, die and time rows are
    // still filled.
    QCOMPARE(CountOf(fixture.Since(mark), CommandFamily::LinkOpen), 0);
    QVERIFY(!Pool(kPoolIcInformation).Combos[size_t(FindIcInfoEntry(Element("aOTPBank")))].Visible);
}

void IcInfoTest::rowsFollowTheSettingsGiven_data() {
    QTest::addColumn<bool>("apBufferCheck");
    QTest::addColumn<QString>("alias");
    QTest::addColumn<QString>("partName");
    QTest::newRow("alias, no identity rows") << false << "DEMO-A"
                                             << "DEMO-A";
    // Without an alias the name is "Qm" followed by the part number in hex, here 0x4D21.
    QTest::newRow("no alias: the part number") << false << ""
                                               << "Qm4D21";
    QTest::newRow("AP_BUFFER_CHECK: version and code rows") << true << "DEMO-A"
                                                            << "DEMO-A";
}

// The rows follow the settings passed in and the read's results go to the state passed in, whatever
// the program's own state says.
void IcInfoTest::rowsFollowTheSettingsGiven() {
    QFETCH(bool, apBufferCheck);
    QFETCH(QString, alias);
    QFETCH(QString, partName);
    IdentificationFixture fixture;
    QCOMPARE(fixture.IdentifyCore().state, uint8_t(0));
    IcInfoSettings settings = IcInfoSettingsOf(Config(), Chip(), Definitions());
    settings.apBufferCheck = apBufferCheck;
    settings.alias = alias;
    settings.defReleaseDate = "20261201";
    settings.regXmlReleaseDate.clear();
    // The program's own settings are made to contradict the ones passed in. A read that consulted
    // them would show "PROGRAM", a REG XML row, or the wrong choice of identity rows.
    Config().ApBufferCheck = apBufferCheck ? 0 : 1;
    Definitions().ModelInfo.Alias = "PROGRAM";
    Definitions().RegXmlReleaseDate = "20261130";
    Parameters().IcReadProtected = 7;
    // A copy taken before the read, so that the last check can prove the program's rows were left
    // alone.
    const std::array<int, 16> programRows = Parameters().IcInfoComboRows;
    uint8_t readProtected = 7;
    std::array<int, 16> comboRows{};
    // -2 is neither a grid row nor the -1 for "no row", so a slot the read failed to set would
    // stand out.
    comboRows.fill(-2);

    // The state refers to the two locals instead of copying them, which is why the results can be
    // checked in readProtected and comboRows afterwards.
    QCOMPARE(ReadIcInfo(*Parameters().otp_grid, Info(), "CheckSum", settings,
                        {ChipProbeSettingsOf(Config(), Device(), Chip()), readProtected, comboRows}),
             uint8_t(1));
    QCOMPARE(Info().Cell(1, 0), partName);
    QCOMPARE(Rows(0).contains("Chip Version"), apBufferCheck);
    QCOMPARE(Rows(0).contains("IC Code"), apBufferCheck);
    // DEF XML comes last because the REG date passed in was cleared, even though the program has
    // one.
    QCOMPARE(Rows(0).last(), QString("DEF XML"));
    QCOMPARE(Rows(1).last(), QString("20261201"));
    QVERIFY(!Rows(0).contains("REG XML"));
    QCOMPARE(readProtected, uint8_t(0));
    QCOMPARE(Parameters().IcReadProtected, uint8_t(7));
    QCOMPARE(comboRows[size_t(FindIcInfoEntry(Element("aOTPBank")))], int(Rows(0).indexOf("OTP Bank")));
    const int code = FindIcInfoEntry(Element("aICCode"));
    QCOMPARE(comboRows[size_t(code)], apBufferCheck ? int(Rows(0).indexOf("IC Code")) : -1);
    QCOMPARE(Parameters().IcInfoComboRows, programRows);
}

void IcInfoTest::findEntry_data() {
    QTest::addColumn<uint32_t>("address");
    QTest::addColumn<int>("lsb");
    QTest::addColumn<int>("msb");
    QTest::addColumn<int>("entry");
    QTest::newRow("part number") << 0x8008000Au << 0 << 15 << 0;
    QTest::newRow("used bank") << 0x80080002u << 4 << 4 << 4;
    QTest::newRow("only the low byte counts") << 0x12340002u << 4 << 4 << 4;
    QTest::newRow("bank checksum after the bank") << 0x8008000Eu << 0 << 7 << 5;
    // Byte 0x02 is in the pool with bits 4 to 4. Asking for bits 5 to 5 of it must fail, since the
    // bit range has to match as well as the byte.
    QTest::newRow("other bits of the byte") << 0x80080002u << 5 << 5 << -1;
    QTest::newRow("no such byte") << 0x8008007Fu << 0 << 7 << -1;
}

void IcInfoTest::findEntry() {
    QFETCH(uint32_t, address);
    QFETCH(int, lsb);
    QFETCH(int, msb);
    QFETCH(int, entry);
    IdentificationFixture fixture;
    QCOMPARE(fixture.IdentifyCore().state, uint8_t(0));
    // Address, lsb and msb are all the lookup needs; the other fields keep their defaults.
    ElementRecord record;
    record.address = address;
    record.lsb = uint8_t(lsb);
    record.msb = uint8_t(msb);
    QCOMPARE(FindIcInfoEntry(record), entry);
}

void IcInfoTest::findEntryOfAZeroRecordInAnEmptyPool() {
    IdentificationFixture fixture;
    InitializeElements();
    // A default record equals a blank slot, so the answer is index 0 and not -1. A result of 0
    // therefore does not prove that the pool was filled.
    QCOMPARE(FindIcInfoEntry(ElementRecord{}), 0);
}

void IcInfoTest::interfaceModeBlocks_data() {
    QTest::addColumn<int>("persona");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QList<QByteArray>>("blocks");
    QTest::addColumn<int>("length");
    const QByteArray toI2c = QByteArray::fromHex("F80C00000000000000000000");
    const QByteArray toDuty = QByteArray::fromHex("F80C00030000000000000000");
    const QByteArray output = QByteArray::fromHex("F80C10100000000000000000");
    QTest::newRow("full, mode 0") << int(Persona::Full) << 0 << QList<QByteArray>{toI2c} << 0;
    // Lite must send the same block as Full, but with a length of 1 instead of 0.
    QTest::newRow("lite, mode 0") << int(Persona::Lite) << 0 << QList<QByteArray>{toI2c} << 1;
    // Mode 1 takes two blocks, and the list comparison fixes their order.
    QTest::newRow("full, mode 1") << int(Persona::Full) << 1 << QList<QByteArray>{toDuty, output} << 0;
}

void IcInfoTest::interfaceModeBlocks() {
    QFETCH(int, persona);
    QFETCH(int, mode);
    QFETCH(QList<QByteArray>, blocks);
    QFETCH(int, length);
    IdentificationFixture fixture{Persona(persona)};
    QCOMPARE(fixture.IdentifyCore().state, uint8_t(0));
    const uint64_t mark = fixture.Mark();
    QCOMPARE(SetInterfaceMode(Device(), uint8_t(mode)), uint8_t(1));
    QList<QByteArray> sent;
    for (const CommandRecord& r : fixture.Since(mark)) {
        // Other commands sent along the way are passed over, so the test does not tie down what
        // surrounds the mode blocks.
        if (r.cdb[0] == 0xF8 && r.cdb[1] == 0x0C) {
            // The size is given explicitly because the block contains zero bytes, at which a plain
            // C string would end.
            sent << QByteArray(reinterpret_cast<const char*>(r.cdb.data()), int(r.cdb.size()));
            QCOMPARE(int(r.length), length);
            QCOMPARE(r.timeoutMs, 7000u);
        }
    }
    // This also catches the case where no block was sent at all, when the checks inside the loop
    // never ran.
    QCOMPARE(sent, blocks);
}

void IcInfoTest::recheckSameChip() {
    IdentificationFixture fixture;
    QCOMPARE(fixture.IdentifyCore().state, uint8_t(0));
    const QString signature = Config().ModelSignature;
    // The recheck accepts only signatures of six items, so the one left by identification must
    // have that many.
    QCOMPARE(signature.split(',').size(), 6);
    Info().SetRowCount(4);
    // The recheck is expected to put the version it read, 2, beside this caption in row 1.
    Info().SetCell(0, 1, "Chip Version");
    // Starts false, so a true afterwards can only have come from the recheck.
    bool boardSeen = false;
    QCOMPARE(RecheckChipIdentity(Device(), ChipProbeSettingsOf(Config(), Device(), Chip()), signature, 1,
                                 Info(), 0, Definitions().ModelInfo.Alias, boardSeen),
             ChipRecheck::Same);
    QVERIFY(boardSeen);
    QCOMPARE(Info().Cell(1, 1), QString("2"));
}

void IcInfoTest::recheckDoubts_data() {
    QTest::addColumn<QString>("signature");
    QTest::addColumn<bool>("readsChip");
    // The first three signatures have the wrong number of items and are turned down without
    // reading the chip. The last three have six items and differ from the demo chip's 4D21, 2, 6
    // in one item each, which only a read can reveal.
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("five items") << "A,4D21,2,6,R.xml" << false;
    QTest::newRow("seven items") << "A,4D21,2,6,R.xml,D.xml,X" << false;
    QTest::newRow("other part") << "A,4D22,2,6,R.xml,D.xml" << true;
    QTest::newRow("other version") << "A,4D21,3,6,R.xml,D.xml" << true;
    QTest::newRow("other IC code") << "A,4D21,2,7,R.xml,D.xml" << true;
}

void IcInfoTest::recheckDoubts() {
    QFETCH(QString, signature);
    QFETCH(bool, readsChip);
    IdentificationFixture fixture;
    QCOMPARE(fixture.IdentifyCore().state, uint8_t(0));
    const uint64_t mark = fixture.Mark();
    bool boardSeen = false;
    QCOMPARE(RecheckChipIdentity(Device(), ChipProbeSettingsOf(Config(), Device(), Chip()), signature, 0,
                                 Info(), 0, Definitions().ModelInfo.Alias, boardSeen),
             ChipRecheck::Other);
    const auto records = fixture.Since(mark);
    // The sum of 8-bit and 16-bit register reads is compared with zero, so either kind counts as
    // having read the chip.
    QCOMPARE(CountOf(records, CommandFamily::RegRead8) + CountOf(records, CommandFamily::RegRead16) > 0,
             readsChip);
}

// Supplies a main with an application object but no GUI. The moc file must be included after it
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(IcInfoTest)
#include "tst_ic_info.moc"
