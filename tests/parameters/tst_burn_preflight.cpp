/*
 * Runs FirstBurnRefusal on described situations and compares both the refusal and the trail of
 * probes asked on the way. Each row starts from a situation in which nothing refuses and changes a
 * few fields; firstRefusal copies these into a BurnPreflight, whose callbacks write their name to
 * a list before answering. The joined list shows the order of the checks and that later ones were
 * not reached. A second table calls NoChipRefusal directly with a probe that reports no chip.
 */
#include "base/message_texts.h"
#include "parameters/burn_preflight.h"
#include "parameters/otp_image_grid.h"

#include <QTest>

// Burn's refusals before a target is touched: which comes first, its text and box, and which probes of
// the chip and the adapter were asked on the way (each only once its check is reached).
class BurnPreflightTest : public QObject {
    Q_OBJECT
private slots:
    void init() { ResetMessageTexts(); }
    void cleanup() { ResetMessageTexts(); }
    void firstRefusal_data();
    void firstRefusal();
    void noChipRefusalOnlyForChipCopies_data();
    void noChipRefusalOnlyForChipCopies();
};

namespace {
// One situation: every check passes unless the row says otherwise.
struct Situation {
    // The defaults describe a file to OTP burn that passes, so a row needs to name just what
    // differs. Changing a default shifts the meaning of the rows that rely on it.
    uint8_t source = kTransferFile;
    uint8_t target = kTransferOtp;
    bool apBufferMode = false;
    bool sourceColumnFilled = true;
    bool settingFileBurnable = true;
    bool bankSelectorKnown = true;
    bool icInfoRead = true;
    bool icPresent = true;
    bool readProtected = false;
    // Handed over only when readProtected is set; a row may clear it to get a refusal without
    // text.
    QString protectWarning = "This IC Is Read Protected, Not Allow To Burn Data!";
    bool readSucceeds = true;
    bool linkOpens = true;
};

// Shares the int column with the BurnRefusalKind values, so that one column can say either which
// refusal is expected or that there is none.
constexpr int kNoRefusal = -1;
} // namespace

// The macro specialises a Qt template and has to stand at global scope, hence after the unnamed
// namespace is closed and before the first addColumn that uses the type.
Q_DECLARE_METATYPE(Situation)
Q_DECLARE_METATYPE(DialogIcon)

void BurnPreflightTest::firstRefusal_data() {
    QTest::addColumn<Situation>("situation");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<DialogIcon>("icon");
    QTest::addColumn<QString>("probes"); // the probes asked, in order
    const auto row = [](const char* name, Situation s, int kind, const QString& text, DialogIcon icon,
                        const char* probes) {
        QTest::newRow(name) << s << kind << text << icon << QString(probes);
    };
    // Builds a fresh default situation per row, so no change carries over from one row to the
    // next. The lambda passed in must take its argument by reference, or its changes would be
    // lost.
    const auto with = [](auto change) {
        Situation s;
        change(s);
        return s;
    };
    using K = BurnRefusalKind;
    row("file to otp passes", Situation{}, kNoRefusal, QString(), DialogIcon::None, "chip,link");
    row("no chip", with([](Situation& s) { s.icPresent = false; }), int(K::NoChip), "No IC Found!",
        DialogIcon::Warning, "chip");
    // Neither end of this copy is in the chip, so the missing chip goes unnoticed and the probe is
    // not even called.
    row("no chip, file to quadrel asks no chip", with([](Situation& s) {
            s.target = kTransferQuadrel;
            s.icPresent = false;
        }),
        kNoRefusal, QString(), DialogIcon::None, "link");
    // The mode skips the chip probe, so the trail is empty and the answer is ApBufferMode although
    // icPresent is false too.
    row("no chip in ap buffer mode is the mode's refusal", with([](Situation& s) {
            s.apBufferMode = true;
            s.icPresent = false;
        }),
        int(K::ApBufferMode), "Not Support This Function Under AP Buffer Mode!", DialogIcon::Warning, "");
    row("read protected buffer source", with([](Situation& s) {
            s.source = kTransferBuffer;
            s.target = kTransferFile;
            s.readProtected = true;
        }),
        int(K::ReadProtected), "This IC Is Read Protected, Not Allow To Burn Data!", DialogIcon::Warning,
        "chip,protect");
    // An empty warning does not turn the refusal into a pass: the refusal is still returned, with
    // empty text and the Warning icon.
    row("read protected, silent", with([](Situation& s) {
            s.source = kTransferOtp;
            s.target = kTransferFile;
            s.readProtected = true;
            s.protectWarning.clear();
        }),
        int(K::ReadProtected), QString(), DialogIcon::Warning, "chip,protect");
    row("read protection not asked for a file source", with([](Situation& s) { s.readProtected = true; }),
        kNoRefusal, QString(), DialogIcon::None, "chip,link");
    // The protection probe runs before the mode refuses, which is why the trail holds "protect"
    // here, while the file source above leaves it empty.
    row("ap buffer mode, otp source", with([](Situation& s) {
            s.apBufferMode = true;
            s.source = kTransferOtp;
            s.target = kTransferBuffer;
        }),
        int(K::ApBufferMode), "Not Support This Function Under AP Buffer Mode!", DialogIcon::Warning,
        "protect");
    row("ap buffer mode, file to buffer passes", with([](Situation& s) {
            s.apBufferMode = true;
            s.target = kTransferBuffer;
        }),
        kNoRefusal, QString(), DialogIcon::None, "link");
    // The empty source column and the failing link would each refuse another target. Passing with
    // an empty trail shows that the checks end before both.
    row("tester target stops the checks", with([](Situation& s) {
            s.target = kTransferTester;
            s.sourceColumnFilled = false;
            s.linkOpens = false;
        }),
        kNoRefusal, QString(), DialogIcon::None, "");
    row("file not loaded", with([](Situation& s) { s.sourceColumnFilled = false; }), int(K::FileNotLoaded),
        "Please Load Setting File First!", DialogIcon::Warning, "chip");
    // The column is filled but the file is not burnable, which gives a different refusal from a
    // column that was never filled.
    row("file not loaded whole", with([](Situation& s) { s.settingFileBurnable = false; }),
        int(K::FileNotReliable), "Checksum Is Not Correct! Setting File Is Not Reliable.",
        DialogIcon::Warning, "chip");
    // sourceColumnFilled keeps its default of true, yet "read" is in the trail: a filled column
    // does not spare the buffer source its read, unlike the OTP source further down.
    row("buffer source always read", with([](Situation& s) {
            s.source = kTransferBuffer;
            s.target = kTransferOtp;
        }),
        kNoRefusal, QString(), DialogIcon::None, "chip,protect,read,link");
    row("buffer source read fails", with([](Situation& s) {
            s.source = kTransferBuffer;
            s.target = kTransferFile;
            s.readSucceeds = false;
        }),
        int(K::SourceReadFailed), "read stopped", DialogIcon::Warning, "chip,protect,read");
    row("otp source shown is not read again", with([](Situation& s) {
            s.source = kTransferOtp;
            s.target = kTransferFile;
        }),
        kNoRefusal, QString(), DialogIcon::None, "chip,protect,link");
    // The bank selector matters once the OTP column has to be read. The refusal comes before that
    // read, so "read" is missing from the trail.
    row("otp source without bank selector", with([](Situation& s) {
            s.source = kTransferOtp;
            s.target = kTransferFile;
            s.sourceColumnFilled = false;
            s.bankSelectorKnown = false;
        }),
        int(K::BankIndexUnknown), "Burn Operation! Read IC Info Idx NG.", DialogIcon::Error, "chip,protect");
    row("otp source read fails", with([](Situation& s) {
            s.source = kTransferOtp;
            s.target = kTransferQuadrel;
            s.sourceColumnFilled = false;
            s.readSucceeds = false;
        }),
        int(K::SourceReadFailed), "read stopped", DialogIcon::Warning, "chip,protect,read");
    // A Quadrel source is read when its column is empty, as for OTP, but with a file as target it
    // asks for neither chip nor read protection.
    row("quadrel source read when empty", with([](Situation& s) {
            s.source = kTransferQuadrel;
            s.target = kTransferFile;
            s.sourceColumnFilled = false;
        }),
        kNoRefusal, QString(), DialogIcon::None, "read,link");
    row("quadrel source read fails", with([](Situation& s) {
            s.source = kTransferQuadrel;
            s.target = kTransferFile;
            s.sourceColumnFilled = false;
            s.readSucceeds = false;
        }),
        int(K::SourceReadFailed), "read stopped", DialogIcon::Warning, "read");
    row("link fails", with([](Situation& s) { s.linkOpens = false; }), int(K::LinkFailed), "Read Buffer NG!",
        DialogIcon::Error, "chip,link");
    row("ic info not read", with([](Situation& s) { s.icInfoRead = false; }), int(K::IcInfoNotRead),
        "Press [Read IC Info] For More Data, Please!", DialogIcon::Warning, "chip,link");
    // Both faults are set, so the result shows the order: the link is tried first and its refusal
    // hides the missing IC information.
    row("link refusal comes before the ic info", with([](Situation& s) {
            s.icInfoRead = false;
            s.linkOpens = false;
        }),
        int(K::LinkFailed), "Read Buffer NG!", DialogIcon::Error, "chip,link");
    row("file refusal comes before the link", with([](Situation& s) {
            s.settingFileBurnable = false;
            s.linkOpens = false;
        }),
        int(K::FileNotReliable), "Checksum Is Not Correct! Setting File Is Not Reliable.",
        DialogIcon::Warning, "chip");
}

void BurnPreflightTest::firstRefusal() {
    QFETCH(Situation, situation);
    QFETCH(int, kind);
    QFETCH(QString, text);
    QFETCH(DialogIcon, icon);
    QFETCH(QString, probes);
    QStringList asked;
    BurnPreflight p;
    p.source = situation.source;
    p.target = situation.target;
    p.apBufferMode = situation.apBufferMode;
    p.sourceColumnFilled = situation.sourceColumnFilled;
    p.settingFileBurnable = situation.settingFileBurnable;
    p.bankSelectorKnown = situation.bankSelectorKnown;
    p.icInfoRead = situation.icInfoRead;
    // The callbacks capture the locals by reference, which holds because FirstBurnRefusal runs
    // while they are still in scope. Each notes its name before it answers, so a probe that leads
    // to a refusal is in the trail as well.
    p.icPresent = [&] {
        asked << "chip";
        return situation.icPresent;
    };
    p.readProtected = [&] {
        asked << "protect";
        ReadProtectVerdict verdict;
        verdict.refuse = situation.readProtected;
        if (situation.readProtected)
            verdict.warning = situation.protectWarning;
        return verdict;
    };
    p.readSource = [&] {
        asked << "read";
        CopyLoad load;
        load.result = situation.readSucceeds ? Success::Done : Success::Failed;
        // The refusal for a failed read is expected to carry this message on as its own text.
        if (!situation.readSucceeds)
            load.message = "read stopped";
        return load;
    };
    p.openLink = [&] {
        asked << "link";
        return situation.linkOpens;
    };
    const std::optional<BurnRefusal> refusal = FirstBurnRefusal(p);
    // Compared ahead of the refusal, so that passing rows have their probe order checked too. For
    // the default situation the joined list is "chip,link".
    QCOMPARE(asked.join(','), probes);
    if (kind == kNoRefusal) {
        QVERIFY(!refusal);
        return;
    }
    // QVERIFY leaves the function when it fails, so the optional is not dereferenced while empty.
    QVERIFY(refusal);
    QCOMPARE(int(refusal->kind), kind);
    QCOMPARE(refusal->text, text);
    QCOMPARE(refusal->icon, icon);
}

void BurnPreflightTest::noChipRefusalOnlyForChipCopies_data() {
    QTest::addColumn<int>("source");
    QTest::addColumn<int>("target");
    QTest::addColumn<bool>("apBufferMode");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<bool>("asked");
    QTest::newRow("file to quadrel") << int(kTransferFile) << int(kTransferQuadrel) << false << false
                                     << false;
    QTest::newRow("file to buffer") << int(kTransferFile) << int(kTransferBuffer) << false << true << true;
    QTest::newRow("otp to file") << int(kTransferOtp) << int(kTransferFile) << false << true << true;
    // The buffer is in the chip, but the mode lifts the need for one: no refusal, and the probe
    // stays uncalled.
    QTest::newRow("buffer in ap buffer mode")
        << int(kTransferBuffer) << int(kTransferFile) << true << false << false;
}

// Compare shares the first check: a copy in the chip needs a chip, unless AP Buffer Mode stands in.
void BurnPreflightTest::noChipRefusalOnlyForChipCopies() {
    QFETCH(int, source);
    QFETCH(int, target);
    QFETCH(bool, apBufferMode);
    QFETCH(bool, refused);
    QFETCH(bool, asked);
    bool probed = false;
    // The probe answers false whenever it is called, so being asked leads straight to a refusal;
    // that is why refused and asked agree in each row. The flag tells a skipped probe from one
    // whose answer was ignored.
    const auto refusal = NoChipRefusal(uint8_t(source), uint8_t(target), apBufferMode, [&] {
        probed = true;
        return false;
    });
    QCOMPARE(refusal.has_value(), refused);
    QCOMPARE(probed, asked);
    if (refusal) {
        QCOMPARE(refusal->kind, BurnRefusalKind::NoChip);
        QCOMPARE(refusal->text, QString("No IC Found!"));
    }
}

QTEST_GUILESS_MAIN(BurnPreflightTest)
#include "tst_burn_preflight.moc"
