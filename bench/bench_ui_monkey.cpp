// A seeded monkey over the real main window against the emulated adapter: random user actions through the
// controls themselves (clicks on visible enabled buttons, combo picks, typed values good, out of range,
// garbage or empty, table cells, tabs, double and right clicks, keys with Ctrl+Alt, menus, secondary
// windows closed, modal windows acted in and closed), the boxes and file dialogs answered at random, the
// adapter unplugged and plugged in again with the same or a fresh chip, and now and then a fault armed in
// the emulator. The seed also turns the demo INI's pages and options on or off. Now and then it opens an
// options gate by its Ctrl+Alt gesture and the demo password, and in the run's second half it picks firmware
// images on the Flash Tool page, good and damaged, and presses Update. After every action it checks what
// must always hold:
// - no device operation still running, and no busy flag left set;
// - the page control enabled exactly while the adapter is shown connected and no Read IC Info runs, and
//   every other visible window enabled (a modal box answers for the one it blocks);
// - a job bit only while the ticker runs; with no job, the ticker suspended and the job captions back;
// - the monitor's sampling bit only with the monitor window shown;
// - no success box after an armed fault fired in the same action (a step in which a job sent is left
//   aside), nor a success text that came with one (printed with the faults, to be judged against the
//   chip); a load, compare or dump, or a register-buffer
//   write, over faults the adapter answers with good status (wrong data, a write that did not take, a chip
//   without supply) is counted apart as designed: one read, no read-back;
// - what the user saw against what happened in the action (the commands the emulator answered with a bad
//   status and not sent again, the program's "<step> Fail" and verdict lines read from its log socket,
//   the boxes with their icons): no success text (a box, the sign, a label, a PASS verdict or memo line)
//   after a step of the action failed, and no failed step that nothing on screen tells (no failure box,
//   sign, label, memo or FAIL verdict). A box shown by an action started in an event pumped inside the
//   step's own tells that action's failure, not the step's. A step with a job's ticks, an adapter away,
//   plugged or in its boot code, or the world's own act, is not judged so: what failed there is not the
//   action's;
// - no "missing control" report;
// - a Flash OK only with the adapter holding exactly the image the page showed;
// - the action ends within the watchdog's time (a hang, a modal loop that never ends, aborts the run with
//   the seed and step).
// Usage: bench_ui_monkey [seed] [steps] [full|lite] [verbose=N]. One mt19937_64 drives everything; a run of
// the same seed repeats the same actions and faults (the job ticker runs on real time, so the commands a job
// sends between two actions may differ, and a replay may part from the run; each finding therefore comes
// with the last steps' actions, boxes, commands and fired faults). verbose=N prints every action from step
// N on; with KESTRUM_MONKEY_GDB set, a hang also prints the main thread's stack through gdb.
#include "app/forms_ui.h"
#include "app/main_window_form.h"
#include "base/action_sign_ui.h"
#include "base/base_state.h"
#include "base/design_table_ui.h"
#include "base/device_operation.h"
#include "base/dialog_service.h"
#include "base/main_frame_ui.h"
#include "base/program_log.h"
#include "config/config_state.h"
#include "demo_production_set.h"
#include "device/adapter_controls_form.h"
#include "device/device_state.h"
#include "fault_matches.h"
#include "identification_fixture.h"
#include "parameters/parameters_state.h"
#include "parameters/production_burn.h"
#include "tools/firmware_image.h"
#include "tools/tools_state.h"
#include "tuning/bg_thread.h"
#include "tuning/real_monitor_form.h"
#include "tuning/tuning_state.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <poll.h>
#include <random>
#include <set>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace {
constexpr int kActionSeconds = 60; // an action that takes longer hangs

std::mt19937_64 rng;
int step = 0;
int verboseFrom = -1;
// A failed flash leaves only the Flash Tool page shown until the program starts again: the firmware images
// come in the run's second half, so that its first half covers the other pages as before.
int firmwareFromStep = 0;
bool FirmwareTime() {
    return step >= firmwareFromStep;
}
QString action; // what the current step does
std::vector<QString> findings;
std::map<QString, int> findingKinds;
std::map<QString, int> warnings; // unique Qt warnings and their counts
int faultsArmed = 0, faultsFired = 0, boxes = 0, modalActs = 0;
std::map<QString, int> windowsSeen; // steps each window was shown at
int overDataFaults = 0;             // successes over data faults answered with good status, as designed
// The Flash Tool page and the options editor: images offered by kind, updates asked, agreed and their
// outcomes, and how often the editor was shown.
std::map<QString, int> imagesOffered;
int flashOverOtherFaults = 0; // Flash OK with no fault on the image's own commands, as designed
int updatesAsked = 0, updatesAgreed = 0, flashOk = 0, flashFail = 0, flashChipBoot = 0, optionsShown = 0;
std::set<QString> controlsUsed;
// What the last steps did, printed with a finding: the run's timing (the job ticker runs on real time)
// may take a replay of the seed elsewhere, so the finding carries its own story.
std::deque<QStringList> trail;

int Pick(int n) {
    return n <= 0 ? 0 : static_cast<int>(rng() % static_cast<uint64_t>(n));
}
bool Chance(double p) {
    return static_cast<double>(rng() % 1000000) < p * 1e6;
}

void Finding(const QString& kind, const QString& detail) {
    ++findingKinds[kind];
    const QString line = QString("step %1: %2: %3 (action: %4)").arg(step).arg(kind, detail, action);
    // The same finding at every later step says nothing new: print a kind's first ten only.
    if (findingKinds[kind] <= 10) {
        std::printf("FINDING %s\n", qPrintable(line));
        for (const QStringList& lines : trail)
            for (const QString& l : lines)
                std::printf("  | %s\n", qPrintable(l));
        std::fflush(stdout);
    }
    findings.push_back(line);
}

bool Verbose() {
    return verboseFrom >= 0 && step >= verboseFrom;
}

std::mutex trailLock;
void Trail(const QString& line) {
    std::lock_guard<std::mutex> hold(trailLock);
    if (trail.empty())
        trail.emplace_back();
    trail.back() << line;
    if (Verbose()) {
        std::printf("%s\n", qPrintable(line));
        std::fflush(stdout);
    }
}

// The watchdog: an action that does not come back in time is a hang; the run ends with its seed and step.
std::atomic<int64_t> actionStartedMs{-1};
std::mutex actionTextLock;
char actionText[512];
uint64_t seedOfRun = 0;

int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void BeginAction(const QString& what) {
    action = what;
    {
        std::lock_guard<std::mutex> hold(actionTextLock);
        std::snprintf(actionText, sizeof actionText, "seed %llu step %d: %s",
                      static_cast<unsigned long long>(seedOfRun), step, qPrintable(what));
    }
    Trail(QString("step %1: %2").arg(step).arg(what));
    actionStartedMs = NowMs();
}

void EndAction() {
    actionStartedMs = -1;
}

void Watchdog() {
    for (;;) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        const int64_t started = actionStartedMs;
        if (started >= 0 && NowMs() - started > kActionSeconds * 1000) {
            std::lock_guard<std::mutex> hold(actionTextLock);
            std::fprintf(stderr, "FINDING hang: %s did not return within %d s\n", actionText, kActionSeconds);
            {
                std::lock_guard<std::mutex> holdTrail(trailLock);
                for (const QStringList& lines : trail)
                    for (const QString& l : lines)
                        std::fprintf(stderr, "  | %s\n", qPrintable(l));
            }
            std::fflush(stderr);
            // Where the main thread waits, when a debugger is at hand (KESTRUM_MONKEY_GDB set).
            if (qEnvironmentVariableIsSet("KESTRUM_MONKEY_GDB")) {
                const QByteArray command =
                    QString("gdb -p %1 -batch -ex 'thread apply 1 bt 40' 1>&2 2>/dev/null")
                        .arg(getpid())
                        .toLocal8Bit();
                if (std::system(command.constData()) != 0)
                    std::fprintf(stderr, "gdb failed\n");
            }
            std::abort();
        }
    }
}

extern "C" void PrintActionOnDeath() {
    std::fprintf(stderr, "died at %s\n", actionText);
}

// Counts the showings of the options editor, also those inside an action's own modal loop.
class ShowCounter final : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched->isWidgetType() &&
            watched->objectName() == "ini_options" && static_cast<QWidget*>(watched)->isWindow())
            ++optionsShown;
        return false;
    }
};

// Whether a job that sends ran during the step: what its ticks send and log is no part of the user's
// action, so a step with one is not judged on its failed commands and "Fail" lines. The "In Process"
// prompt's blink sends nothing.
bool SendingJob() {
    return (Tuning().JobMask & ~JobBit::PromptBlink) != 0;
}
bool jobSeen = false;
class JobWatch final : public QObject {
protected:
    bool eventFilter(QObject*, QEvent*) override {
        jobSeen = jobSeen || SendingJob();
        return false;
    }
};

// The program's log lines, as a log viewer reads them from the "Morvane" socket: read on a thread of its
// own, so that a burst never fills the socket's short queue and the program's backlog stays empty.
class LogTap {
public:
    LogTap() : path_(MorvaneSocketPath()) {
        fd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        const QByteArray name = QFile::encodeName(path_);
        QFile::remove(path_);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        bound_ = fd_ >= 0 && size_t(name.size()) < sizeof(addr.sun_path);
        if (bound_) {
            std::memcpy(addr.sun_path, name.constData(), size_t(name.size()));
            bound_ = ::bind(fd_, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr)) == 0;
        }
        reader_ = std::thread([this] {
            while (!stop_) {
                pollfd wait{fd_, POLLIN, 0};
                if (::poll(&wait, 1, 20) > 0)
                    Drain();
            }
        });
    }
    ~LogTap() {
        stop_ = true;
        reader_.join();
        ::close(fd_);
        QFile::remove(path_);
    }
    bool Bound() const { return bound_; }
    // The lines logged so far, counting those the program still holds for a slow reader.
    int LoggedSoFar() {
        Drain();
        std::lock_guard<std::mutex> hold(lock_);
        return int(lines_.size() + Base().MorvaneBacklog.size());
    }
    // Lets the program send what it still holds, then takes every line logged since the last take.
    QStringList Take() {
        QElapsedTimer waited;
        waited.start();
        while (!Base().MorvaneBacklog.empty() && waited.elapsed() < 5000)
            QTest::qWait(5);
        Drain();
        std::lock_guard<std::mutex> hold(lock_);
        return std::exchange(lines_, QStringList());
    }

private:
    void Drain() {
        std::lock_guard<std::mutex> hold(lock_);
        char block[1024];
        for (;;) {
            const ssize_t n = ::recv(fd_, block, sizeof block, MSG_DONTWAIT);
            if (n < 0)
                break;
            lines_ << QString::fromLatin1(block, int(::strnlen(block, size_t(n))));
        }
    }

    QString path_;
    int fd_ = -1;
    bool bound_ = false;
    std::atomic<bool> stop_{false};
    std::mutex lock_;
    QStringList lines_;
    std::thread reader_;
};
LogTap* logTap = nullptr;

QtMessageHandler previousHandler = nullptr;
void MessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (message.startsWith(QLatin1String(kMissingControlPrefix))) {
        Finding("missing control", message);
        return;
    }
    if (type == QtWarningMsg || type == QtCriticalMsg) {
        ++warnings[message.left(160)];
        return;
    }
    if (type == QtFatalMsg && previousHandler)
        previousHandler(type, context, message);
}

// Faults the adapter answers with good status: wrong or missing data, a write that did not take, a chip
// without supply.
bool IsDataFault(const QString& what) {
    static const QRegularExpression data(
        R"(^(Flip|ShortReply|LyingWrite|Random OTP read flip|Random lying OTP write|SupplyDrop|DropRegisterWrites|OverProgramOtpBits))");
    return data.match(what).hasMatch();
}

// Texts a user reads as failure.
bool FailureText(const QString& text) {
    static const QRegularExpression failure(R"(FAIL|Fail|\bfailed\b|Error|NG\b|Not |\bErr\d)");
    return failure.match(text).hasMatch();
}

// Texts a user reads as success: the boxes' and signs' success texts, the supply the tester line says is
// on, the verdicts' and the production memo's PASS.
bool SuccessText(const QString& text) {
    static const QRegularExpression success(
        R"(\bOK\b|\bPASS\b|Pass!|Complete|Written|Sent To|\bDone\b|Flash OK|No Difference|)"
        R"(Setting File Loaded:|Status Refreshed From The Chip\.|Turn DC 7\.5V On!)");
    static const QRegularExpression none(R"(\b0 (Written|Points|Rows))");
    return success.match(text).hasMatch() && !FailureText(text) && !none.match(text).hasMatch();
}

// A box the user reads as a failure: its icon, or its text.
bool FailureBox(DialogIcon icon, const QString& text) {
    return icon == DialogIcon::Warning || icon == DialogIcon::Error || icon == DialogIcon::Stop ||
           FailureText(text);
}

// A log line that says a step failed ("<step> Fail, Status=2", "<step> Fail", "Read OTP Fail"), and a
// verdict line "<operation> PASS|FAIL[, <details>]: <text>".
bool FailLogLine(const QString& line) {
    static const QRegularExpression fail(R"(\bFail\b|\bFailed\b|\bFAIL\b)");
    return fail.match(line).hasMatch();
}
bool PassVerdictLine(const QString& line) {
    static const QRegularExpression pass(R"(^[A-Za-z][^:,]* PASS(, [^:]*)?: )");
    return pass.match(line).hasMatch();
}
bool FailVerdictLine(const QString& line) {
    static const QRegularExpression fail(R"(^[A-Za-z][^:,]* FAIL(, [^:]*)?: )");
    return fail.match(line).hasMatch();
}

// A fault that fails a command on the link, which the program sends again.
bool IsLinkFault(const QString& what) {
    return what.startsWith("FailNth") || what.startsWith("RefuseNth") || what.startsWith("LoseReplyNth") ||
           what.startsWith("FailWhere") || what.startsWith("Random status");
}

// What is wrong with a chip that production passed, "" when nothing: the bank its used-bank field names
// (byte 2 bit 4 set: bank 1 at 0x10, cleared: bank 2 at 0x40, the demo geometry) must hold one of the
// sets the monkey offers (the demo set, or its copy with a value changed), and that bank's checksum byte
// their sum.
QString ChipWithoutTheSet(const QByteArray& otp) {
    const bool bank1 = (uint8_t(otp.at(0x02)) & 0x10) != 0;
    const int offset = bank1 ? 0x10 : 0x40;
    const uint8_t checksum = uint8_t(otp.at(bank1 ? 0x0E : 0x0F));
    QList<uint8_t> held;
    unsigned sum = 0;
    for (int i = 0; i < kDemoSetRows; ++i) {
        held << uint8_t(otp.at(offset + i));
        sum += held.last();
    }
    const QList<uint8_t> demo = DemoSetFileValues();
    int differing = 0;
    for (int i = 0; i < kDemoSetRows && i < demo.size(); ++i)
        differing += held[i] != demo[i] ? 1 : 0;
    // The changed set differs from the demo set in one value.
    if (differing > 1)
        return QString("bank %1 holds %2 values other than the set's").arg(bank1 ? 1 : 2).arg(differing);
    if (uint8_t(sum) != checksum)
        return QString::asprintf("bank %d's checksum 0x%02X, its bytes sum to 0x%02X", bank1 ? 1 : 2,
                                 checksum, uint8_t(sum));
    return QString();
}

// Answers every box and file dialog at random: each button the box offers, text good, garbage, empty or
// cancelled, files written earlier in the run, the home folder's files, a garbage file and a missing one.
class MonkeyDialogs final : public DialogService {
public:
    MonkeyDialogs(const QString& home, QuadrelEmulator& emulator)
        : home_(home), emulator_(emulator), previous_(SetDialogService(this)) {
        QFile garbage(files_.filePath("garbage.bin"));
        if (garbage.open(QIODevice::WriteOnly)) {
            QByteArray bytes;
            for (int i = 0; i < 700; ++i)
                bytes += char(rng());
            garbage.write(bytes);
        }
        // The demo set the Production page and the setting-file loads take, and a copy with a changed value.
        QFile set(files_.filePath("demo.Set"));
        if (set.open(QIODevice::WriteOnly))
            set.write(DemoProductionSetFile());
        QByteArray changed = DemoProductionSetFile();
        changed[changed.size() / 2] = changed[changed.size() / 2] == '1' ? '2' : '1';
        QFile bad(files_.filePath("changed.Set"));
        if (bad.open(QIODevice::WriteOnly))
            bad.write(changed);
        written_ << set.fileName() << bad.fileName();
        WriteFirmwareImages();
    }
    ~MonkeyDialogs() override { SetDialogService(previous_); }

    int Message(const MessageRequest& request) override {
        ++boxes;
        const std::vector<ActionRecord>& records = Base().ActionRecords;
        const bool nested = !records.empty() &&
                            Base().PumpDepth + QThread::currentThread()->loopLevel() > records.front().depth;
        messages.push_back({request.title + " / " + request.text, emulator_.FaultsFired().size(),
                            request.icon, logTap ? logTap->LoggedSoFar() : 0, emulator_.Log().Mark(),
                            nested});
        const bool updateAsked = request.text.startsWith("Update The Quadrel Firmware With");
        updatesAsked += updateAsked;
        flashOk += request.text.contains("Flash OK");
        flashFail += request.text.contains("Flash Fail!");
        flashChipBoot += request.text.startsWith("Please Flash the Latest FW");
        std::vector<int> offered;
        for (int b = DialogButton::Ok; b <= DialogButton::Ignore; b <<= 1)
            if (request.buttons & b)
                offered.push_back(b);
        const int answer =
            offered.empty() ? request.defaultButton : offered[size_t(Pick(int(offered.size())))];
        Trail(QString("    box \"%1\" -> %2").arg(QString(request.text).replace('\n', ' ')).arg(answer));
        updatesAgreed += updateAsked && answer == DialogButton::Yes;
        return answer;
    }
    std::optional<QString> QueryText(const TextQueryRequest& request) override {
        ++boxes;
        static const QStringList answers = {"kestrum-demo", "kestrum-demo", "guess", "",         "0",
                                            "12",           "FF",           "-1",    "99999999", "abc",
                                            "1.5",          "  7 ",         "%s%n"};
        if (Chance(0.15))
            return std::nullopt;
        // Half the password prompts get the demo password, so that the options editor opens often.
        const QString text = request.password && Chance(0.5)   ? QString("kestrum-demo")
                             : request.password || Chance(0.5) ? answers[Pick(int(answers.size()))]
                                                               : request.initial;
        Trail(QString("    query \"%1\" -> \"%2\"").arg(request.prompt, request.password ? "***" : text));
        return text;
    }
    QString OpenFile(const FileDialogRequest& request) override {
        ++boxes;
        // The Flash Tool page's dialog mostly gets a firmware image, good or damaged.
        if (FirmwareTime() && request.title == "Load Bin File" && Chance(0.7)) {
            const auto& [kind, path] = firmware_[size_t(Pick(int(firmware_.size())))];
            ++imagesOffered[kind];
            Trail(QString("    open \"%1\" -> firmware image %2").arg(request.title, kind));
            return path;
        }
        QStringList candidates = written_;
        candidates << files_.filePath("garbage.bin") << files_.filePath("missing.ini") << QString();
        const QDir home(home_);
        for (const QString& f : home.entryList(QDir::Files))
            candidates << home.filePath(f);
        for (const QString& f : QDir(home_ + "XML").entryList(QDir::Files))
            candidates << home_ + "XML/" + f;
        if (FirmwareTime() && Chance(0.1))
            candidates << firmware_[size_t(Pick(int(firmware_.size())))].second;
        const QString path = candidates[Pick(int(candidates.size()))];
        Trail(QString("    open \"%1\" (%2) -> %3").arg(request.title, request.filter, path));
        return path;
    }
    QString SaveFile(const FileDialogRequest& request) override {
        ++boxes;
        if (Chance(0.15))
            return QString();
        QString path;
        if (!written_.isEmpty() && Chance(0.3))
            path = written_[Pick(int(written_.size()))];
        else {
            QString ext = request.defaultExtension;
            if (ext.startsWith('.'))
                ext = ext.mid(1);
            path =
                files_.filePath(QString("saved%1.%2").arg(written_.size()).arg(ext.isEmpty() ? "txt" : ext));
            written_ << path;
        }
        Trail(QString("    save \"%1\" -> %2").arg(request.title, path));
        return path;
    }

    struct Shown {
        QString text;
        size_t firedBefore; // the emulator's fault record as the box came
        DialogIcon icon;
        int linesBefore;     // the log lines logged in the step before the box
        uint64_t sentBefore; // the command record's mark as the box came
        // Shown by an action started in an event pumped inside the step's own (a click or a menu pick
        // queued behind it): that action keeps its own record, and its box tells its own failure.
        bool nested;
    };
    std::vector<Shown> messages; // this action's boxes

private:
    // A counting pattern with the tag of its size at an offset and an identification text behind it.
    static QByteArray FirmwareImage(uint32_t size, uint32_t tagAt = 0x100) {
        QByteArray image(static_cast<qsizetype>(size), 0);
        for (uint32_t i = 0; i < size; ++i)
            image[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
        const QByteArray tag = FirmwareTagForSize(size);
        const QByteArray text = QByteArray(" FW M0NK") + '\0';
        if (tagAt + tag.size() <= size) {
            image.replace(tagAt, tag.size(), tag);
            const qsizetype room = qsizetype(size) - qsizetype(tagAt) - tag.size();
            image.replace(tagAt + tag.size(), std::min(room, text.size()), text.left(room));
        }
        return image;
    }
    // The images either adapter takes, and damaged ones: cut short, one byte too long, one past the largest
    // size, without a tag, with the tag at offset 0 (not found), with the tag cut by the image's end, and
    // each adapter's image offered to the other.
    void WriteFirmwareImages() {
        const auto add = [this](const QString& kind, const QByteArray& bytes) {
            QFile f(files_.filePath("fw_" + kind + ".Bin"));
            if (f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size())
                firmware_.push_back({kind, f.fileName()});
        };
        add("small", FirmwareImage(kFullSmallImageSize));
        add("large", FirmwareImage(kFullLargeImageSize));
        add("lite", FirmwareImage(kLiteImageSize));
        add("small-short", FirmwareImage(kFullSmallImageSize).left(kFullSmallImageSize - 1024));
        add("lite-long", FirmwareImage(kLiteImageSize) + QByteArray(1, '\0'));
        add("large-too-long", FirmwareImage(kFullLargeImageSize) + QByteArray(512, '\x5A'));
        QByteArray untagged = FirmwareImage(kLiteImageSize);
        untagged[0x100 + 2] = 'X';
        add("lite-untagged", untagged);
        add("small-tag-at-0", FirmwareImage(kFullSmallImageSize, 0));
        add("small-tag-cut", FirmwareImage(kFullSmallImageSize, kFullSmallImageSize - kFirmwareTagLength));
        add("empty", QByteArray());
    }

    QString home_;
    QuadrelEmulator& emulator_;
    QTemporaryDir files_;
    QStringList written_;
    std::vector<std::pair<QString, QString>> firmware_; // kind, file
    DialogService* previous_;
};

bool Usable(QWidget* w) {
    return w && w->isVisible() && w->isEnabled() && w->window()->isEnabled();
}

// The windows the user may act in now: the modal one when there is one, otherwise every visible window.
QList<QWidget*> ActiveWindows() {
    if (QWidget* modal = QApplication::activeModalWidget())
        return {modal};
    QList<QWidget*> windows;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && w->windowType() != Qt::Popup && w->windowType() != Qt::ToolTip)
            windows << w;
    }
    return windows;
}

template <class T> QList<T*> Controls(const QList<QWidget*>& windows) {
    QList<T*> found;
    for (QWidget* window : windows) {
        for (T* c : window->findChildren<T*>()) {
            if (Usable(c))
                found << c;
        }
    }
    return found;
}

// One of the windows' controls at random, or none where the pick has no name of the program's own.
QWidget* PickNamedControl(const QList<QWidget*>& windows) {
    const QList<QWidget*> all = Controls<QWidget>(windows);
    if (all.isEmpty())
        return nullptr;
    QWidget* w = all[Pick(int(all.size()))];
    if (w->objectName().isEmpty() || w->objectName().startsWith("qt_"))
        return nullptr;
    return w;
}

QString NameOf(QWidget* w) {
    QString name = w->objectName();
    if (name.isEmpty() || name.startsWith("qt_")) {
        for (QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
            if (!p->objectName().isEmpty() && !p->objectName().startsWith("qt_")) {
                name = p->objectName() + "/" + w->metaObject()->className();
                break;
            }
        }
    }
    controlsUsed.insert(name + " in " + w->window()->objectName());
    if (auto* b = qobject_cast<QAbstractButton*>(w))
        name += " \"" + b->text() + "\"";
    return name + " in " + w->window()->objectName();
}

QString TypedText() {
    switch (Pick(8)) {
    case 0:
        return QString::number(Pick(256));
    case 1:
        return QString::number(Pick(70000));
    case 2:
        return QString::number(Pick(0x10000), 16).toUpper();
    case 3:
        return QString();
    case 4:
        return QString("-%1").arg(Pick(1000));
    case 5:
        return "99999999999";
    case 6: {
        static const QStringList garbage = {"abc", "1.2.3", "#$%", " ", "0x", "1e9", "12,5", "\t", "NaN"};
        return garbage[Pick(int(garbage.size()))];
    }
    default:
        return QString::number(Pick(100)) + "." + QString::number(Pick(10));
    }
}

void Type(QWidget* target, const QString& text) {
    QTest::keyClick(target, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(target, Qt::Key_Delete);
    if (!text.isEmpty())
        QTest::keyClicks(target, text);
    // The value is taken with Enter or as the focus leaves.
    if (!target->isVisible())
        return;
    if (Chance(0.6))
        QTest::keyClick(target, Qt::Key_Return);
    else
        QTest::keyClick(target, Qt::Key_Tab);
}

// Acts in a modal window or menu whose loop runs inside an action: a few random acts, then it is closed.
// Runs from a timer, so also inside the nested loops of modal windows.
int modalActsInOne = 0;
QPointer<QWidget> lastModal;
bool inUserAction = false; // a control's event is being delivered: a loop run now is that action's
void ActInsideModal() {
    if (!inUserAction)
        return;
    if (QWidget* popup = QApplication::activePopupWidget()) {
        ++modalActs;
        if (auto* menu = qobject_cast<QMenu*>(popup)) {
            const int downs = Pick(5);
            for (int i = 0; i < downs; ++i)
                QTest::keyClick(menu, Qt::Key_Down);
            QTest::keyClick(menu, Chance(0.7) ? Qt::Key_Return : Qt::Key_Escape);
        } else {
            popup->close();
        }
        return;
    }
    QWidget* modal = QApplication::activeModalWidget();
    // Read IC Info waits in a loop of its own for the AP buffer window to close.
    if (!modal) {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "iAPBuffer" && w->isVisible())
                modal = w;
    }
    if (!modal)
        return;
    if (modal != lastModal) {
        lastModal = modal;
        modalActsInOne = 0;
    }
    ++modalActs;
    if (++modalActsInOne > 12 || Chance(0.25)) {
        Trail("    close modal " + modal->objectName());
        modal->close();
        if (modal->isVisible())
            modal->hide();
        return;
    }
    const QList<QAbstractButton*> buttons = Controls<QAbstractButton>({modal});
    if (buttons.isEmpty())
        return;
    QAbstractButton* b = buttons[Pick(int(buttons.size()))];
    Trail("    modal click " + NameOf(b));
    QTest::mouseClick(b, Qt::LeftButton, Qt::NoModifier, b->rect().center());
}

struct Fault {
    QString what;
    std::function<void(FaultPlan&)> arm;
};

Fault RandomFault() {
    const uint64_t n = 1 + uint64_t(Pick(20));
    const int kind = Pick(12);
    switch (kind) {
    case 0:
        return {QString("FailNth(%1)").arg(n), [n](FaultPlan& f) { f.FailNth(n); }};
    case 1: {
        const int error = Chance(0.5) ? ETIMEDOUT : EIO;
        return {QString("RefuseNth(%1, %2)").arg(n).arg(error),
                [n, error](FaultPlan& f) { f.RefuseNth(n, error); }};
    }
    case 2:
        return {QString("UnplugAfter(%1)").arg(n), [n](FaultPlan& f) { f.UnplugAfter(n); }};
    case 3:
    case 4: {
        const bool another = kind == 4;
        return {QString("ReplugAfter(%1, %2)").arg(n).arg(another ? "fresh chip" : "same chip"),
                [n, another](FaultPlan& f) { f.ReplugAfter(n, another); }};
    }
    case 5: {
        const uint64_t k = 1 + uint64_t(Pick(6));
        return {QString("SupplyDropAfter(%1, %2)").arg(n).arg(k),
                [n, k](FaultPlan& f) { f.SupplyDropAfter(n, k); }};
    }
    case 6: {
        const uint8_t mask = uint8_t(1u << Pick(8));
        return {QString("FlipOtpReadBits(any, %1, 0.3)").arg(mask),
                [mask](FaultPlan& f) { f.FlipOtpReadBits(-1, mask, 0.3); }};
    }
    case 7: {
        const uint8_t offset = uint8_t(Pick(256));
        return {QString("LyingWrite(register %1, once)").arg(offset),
                [offset](FaultPlan& f) { f.LyingWrite(LyingTarget::Register, offset, 1); }};
    }
    case 8: {
        const uint8_t address = uint8_t(Pick(128));
        return {QString("LyingWrite(OTP %1, once)").arg(address),
                [address](FaultPlan& f) { f.LyingWrite(LyingTarget::Otp, address, 1); }};
    }
    case 9: {
        const uint32_t k = uint32_t(Pick(4));
        return {QString("ShortReply(any, %1, once)").arg(k),
                [k](FaultPlan& f) { f.ShortReply(FaultMatch{}, k, 1); }};
    }
    case 10: {
        const uint8_t offset = uint8_t(Pick(256));
        const uint8_t mask = uint8_t(1u << Pick(8));
        return {QString("FlipRegisterBits(%1, %2, 0.3)").arg(offset).arg(mask),
                [offset, mask](FaultPlan& f) { f.FlipRegisterBits(offset, mask, 0, 0.3); }};
    }
    default: {
        RandomFaultSettings s;
        s.seed = rng();
        s.statusFailure = 0.03;
        s.otpReadFlip = 0.02;
        s.lyingOtpWrite = 0.02;
        return {"Random(status 3 %, OTP read flip 2 %, lying OTP write 2 %)",
                [s](FaultPlan& f) { f.Random(s); }};
    }
    }
}

// What the visible labels and edits show, by name: a success text that appears with a fired fault counts.
std::map<QString, QString> ShownTexts() {
    std::map<QString, QString> texts;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible())
            continue;
        for (QLabel* l : window->findChildren<QLabel*>())
            if (l->isVisible() && !l->objectName().isEmpty())
                texts[window->objectName() + "/" + l->objectName()] = l->text();
        for (QLineEdit* e : window->findChildren<QLineEdit*>())
            if (e->isVisible() && !e->objectName().isEmpty())
                texts[window->objectName() + "/" + e->objectName()] = e->text();
    }
    // The sign a button shows for a moment when its action succeeded.
    texts["action sign"] = ShownActionSign();
    return texts;
}

// The production page's memo, where the BURN writes its PASS or FAIL, shown or not: a page shown by the
// action brings no new line with it.
QString ProductionMemo() {
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* memo = window->findChild<QTextEdit*>("redit_mp_msg"))
            return memo->toPlainText();
    return QString();
}

// Every named label's and edit's text, shown or not, and the sign's: a text counts as the action's when
// it changed in the action, and as seen when it is on screen at its end.
struct ScreenText {
    QString text;
    bool shown = false;
};
std::map<QString, ScreenText> ScreenTexts() {
    std::map<QString, ScreenText> texts;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        for (QLabel* l : window->findChildren<QLabel*>())
            if (!l->objectName().isEmpty() && l->objectName() != "action_sign")
                texts[window->objectName() + "/" + l->objectName()] = {l->text(), l->isVisible()};
        for (QLineEdit* e : window->findChildren<QLineEdit*>())
            if (!e->objectName().isEmpty())
                texts[window->objectName() + "/" + e->objectName()] = {e->text(), e->isVisible()};
    }
    texts["action sign"] = {ShownActionSign(), true};
    return texts;
}

// The demo home with the window built by the bench, so that the seed can first turn on the pages and
// options the demo INI leaves off.
class MonkeyFixture : public IdentificationFixture {
public:
    explicit MonkeyFixture(Persona persona) : IdentificationFixture(persona, WithWindow{}) {
        Config().IniFilePath = home->File("Zorvex.ini");
        const char* const flags[][2] = {{"SHEET", "TAB_INITIAL_PARAMETER_SETTING_ENABLE"},
                                        {"SHEET", "TAB_FLASH_BIN_ENABLE"},
                                        {"SHEET", "TAB_REGISTER_ACCESS_ENABLE"},
                                        {"SHEET", "TAB_SELFTEST_ENABLE"},
                                        {"PRODUCTION", "PRODUCTION_MODE"},
                                        {"MISC", "AP_BUFFER_CHECK"},
                                        {"MISC", "DIRECT_WR_BUFFER"},
                                        {"MISC", "PWM_SUPPORT"},
                                        {"MISC", "TESTER"}};
        std::printf("INI:");
        for (const auto& flag : flags) {
            // Most runs have the page or option on.
            const QString value =
                Chance(QLatin1String(flag[1]) == "PRODUCTION_MODE" ? 0.2 : 0.75) ? "1" : "0";
            SetIniKey(flag[0], flag[1], value);
            std::printf(" %s=%s", flag[1], qPrintable(value));
        }
        std::printf("\n");
        if (!CreateForms()) {
            std::printf("the forms were not created\n");
            std::_Exit(1);
        }
        Forms().iStart->show();
        if (!QTest::qWaitForWindowExposed(Forms().iStart, 5000)) {
            std::printf("the main window was not shown\n");
            std::_Exit(1);
        }
    }
};

// Whether each named control of the visible windows can be used, as its own window sees it.
std::map<QPointer<QWidget>, bool> ControlStates() {
    std::map<QPointer<QWidget>, bool> states;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible())
            continue;
        for (QWidget* w : window->findChildren<QWidget*>()) {
            if (w->objectName().isEmpty() || w->objectName().startsWith("qt_") || !w->isVisibleTo(window))
                continue;
            if (qobject_cast<QAbstractButton*>(w) || qobject_cast<QComboBox*>(w) ||
                qobject_cast<QLineEdit*>(w))
                states[w] = w->isEnabledTo(window);
        }
    }
    return states;
}

class Monkey {
public:
    Monkey(MonkeyFixture& fixture, MonkeyDialogs& dialogs) : emu_(*fixture.emulator), dialogs_(dialogs) {}

    void Step() {
        {
            std::lock_guard<std::mutex> hold(trailLock);
            trail.emplace_back();
            while (trail.size() > 6)
                trail.pop_front();
        }
        dialogs_.messages.clear();
        if (logTap)
            logTap->Take();
        jobSeen = SendingJob();
        const size_t plugsBefore = emu_.Events().size();
        const bool presentBefore = emu_.IsPresent();
        const Persona personaBefore = emu_.CurrentPersona();
        MarkAct();
        bool world = true;
        const uint64_t mark = emu_.Log().Mark();
        const size_t firedBefore = emu_.FaultsFired().size();
        const std::map<QString, QString> textsBefore = ShownTexts();
        const std::map<QPointer<QWidget>, bool> statesBefore = ControlStates();
        QString armed;
        // The world first: the adapter comes back after a while, chips are swapped.
        if (!emu_.IsPresent() && Chance(0.3)) {
            const bool fresh = Chance(0.5);
            BeginAction(QString("plug the adapter in again%1").arg(fresh ? " with a fresh chip" : ""));
            if (fresh)
                emu_.InsertChip(ChipSetup());
            emu_.Plug();
        } else if (Chance(0.01)) {
            BeginAction("unplug the adapter");
            emu_.Unplug();
        } else if (Chance(0.01)) {
            BeginAction("put a fresh chip in the socket");
            emu_.InsertChip(ChipSetup());
        } else if (Chance(0.005)) {
            BeginAction("take the chip out of the socket");
            emu_.RemoveChip();
        } else {
            world = false;
            // A fault stays armed for a few actions or until it fires: most actions send nothing.
            if (armedFor_ == 0 && Chance(0.3)) {
                const Fault f = RandomFault();
                emu_.Faults().Clear();
                f.arm(emu_.Faults());
                armedWhat_ = f.what;
                armedFor_ = 4;
                ++faultsArmed;
            }
            if (armedFor_ > 0)
                armed = armedWhat_;
            inUserAction = true;
            if (QWidget* popup = QApplication::activePopupWidget()) {
                ActInMenu(popup);
            } else if (Chance(0.05) && GuidedAction(armed)) {
            } else {
                // A draw that finds no control of its kind draws again.
                bool acted = false;
                for (int tries = 0; tries < 8 && !acted; ++tries)
                    acted = UserAction(armed);
            }
            inUserAction = false;
        }
        Settle();
        EndAction();
        const QStringList logged = logTap ? logTap->Take() : QStringList();
        const size_t fired = emu_.FaultsFired().size() - firedBefore;
        faultsFired += int(fired);
        {
            QStringList sent;
            for (const CommandRecord& r : emu_.Log().Since(mark))
                sent << QString("%1%2%3").arg(FamilyName(r.family), r.refused ? " refused" : "",
                                              r.status ? QString(" status %1").arg(r.status) : QString());
            if (!sent.isEmpty())
                Trail("    sent " + sent.join(", ").left(600));
            for (size_t i = firedBefore; i < emu_.FaultsFired().size(); ++i)
                Trail(QString("    fired %1 at command %2")
                          .arg(emu_.FaultsFired()[i].what)
                          .arg(emu_.FaultsFired()[i].seq - mark));
        }
        if (armedFor_ > 0 && (fired > 0 || --armedFor_ == 0)) {
            armedFor_ = 0;
            emu_.Faults().Clear();
        }
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && !w->objectName().isEmpty())
                ++windowsSeen[w->objectName()];
        Check(fired > 0, firedBefore, mark, textsBefore);
        // A job's ticks, an adapter gone or back, and the world's own acts leave nothing to lay at the
        // action's door.
        // An adapter in its boot code takes only firmware blocks; the program shows it so, page by page.
        const auto boot = [](Persona p) {
            return p == Persona::LiteBoot || p == Persona::FullBoot || p == Persona::FullBootByRev;
        };
        const bool plugged = emu_.Events().size() != plugsBefore || !presentBefore || !emu_.IsPresent() ||
                             boot(personaBefore) || boot(emu_.CurrentPersona());
        ++judged.steps;
        if (world)
            ++judged.world;
        else if (plugged)
            ++judged.plugged;
        else if (jobSeen)
            ++judged.job;
        else
            CheckTold(mark, logged);
        TrackGreyed(statesBefore);
    }

private:
    // Clicks tab of the page control that holds the control, when it is not the page shown.
    static bool ShowPageOf(QWidget* control) {
        QTabWidget* sheets = Frame().SheetControl;
        if (!control || !sheets || !Usable(sheets))
            return false;
        for (int i = 0; i < sheets->count(); ++i) {
            QWidget* page = sheets->widget(i);
            if (page != control && !page->isAncestorOf(control))
                continue;
            QTabBar* bar = sheets->tabBar();
            if (!bar->isTabVisible(i) || !bar->isTabEnabled(i))
                return false;
            if (sheets->currentIndex() != i)
                QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(i).center());
            return true;
        }
        return false;
    }

    static void Click(QWidget* w) {
        if (Usable(w)) {
            Trail("    click " + NameOf(w));
            QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center());
        }
    }

    // The two ways the random draws seldom find: the Ctrl+Alt gesture that shows an options gate and a
    // click on it, and the Flash Tool page's image pick followed by Update.
    bool GuidedAction(const QString& armed) {
        const QString with = armed.isEmpty() ? QString() : " [fault " + armed + "]";
        TiStart* window = Forms().iStart;
        if (QApplication::activeModalWidget() || !window)
            return false;
        if (!FirmwareTime() || Chance(0.5)) {
            const bool production = Chance(0.5);
            auto* key = window->findChild<QWidget*>(production ? "btn_mp_set_2_quadrel" : "btn_clear");
            auto* gate = window->findChild<QWidget*>(production ? "bitbtn_mp_option" : "btn_option");
            if (!key || !gate || !ShowPageOf(key) || !Usable(key))
                return false;
            BeginAction(QString("the options gesture on %1%2").arg(NameOf(key), with));
            if (!Usable(gate)) {
                key->setFocus();
                QTest::keyClick(key, Qt::Key_O, Qt::ControlModifier | Qt::AltModifier);
            }
            MarkAct();
            Click(gate);
            return true;
        }
        auto* pick = window->findChild<QWidget*>("btn_get_bin_file_name");
        auto* update = window->findChild<QWidget*>("btn_update_fw");
        if (!pick || !update || !ShowPageOf(pick) || !Usable(pick))
            return false;
        BeginAction("pick a firmware image and update" + with);
        Click(pick);
        if (Chance(0.8)) {
            MarkAct();
            Click(update);
        }
        return true;
    }

    bool UserAction(const QString& armed) {
        const QString with = armed.isEmpty() ? QString() : " [fault " + armed + "]";
        const QList<QWidget*> windows = ActiveWindows();
        const int kind = Pick(100);
        if (kind < 40) {
            QList<QAbstractButton*> buttons = Controls<QAbstractButton>(windows);
            // The main window's close would end the program.
            if (buttons.isEmpty())
                return false;
            QAbstractButton* b = buttons[Pick(int(buttons.size()))];
            BeginAction("click " + NameOf(b) + with);
            QTest::mouseClick(b, Qt::LeftButton, Qt::NoModifier, b->rect().center());
        } else if (kind < 52) {
            const QList<QComboBox*> combos = Controls<QComboBox>(windows);
            if (combos.isEmpty())
                return false;
            QComboBox* c = combos[Pick(int(combos.size()))];
            const int moves = 1 + Pick(3);
            const bool down = Chance(0.6);
            BeginAction(QString("pick %1 %2 %3 from %4%5")
                            .arg(NameOf(c), down ? "down" : "up")
                            .arg(moves)
                            .arg(c->currentIndex())
                            .arg(with));
            c->setFocus();
            for (int i = 0; i < moves && Usable(c); ++i)
                QTest::keyClick(c, down ? Qt::Key_Down : Qt::Key_Up);
        } else if (kind < 70) {
            QList<QLineEdit*> edits;
            for (QLineEdit* e : Controls<QLineEdit>(windows))
                if (!e->isReadOnly())
                    edits << e;
            if (edits.isEmpty())
                return false;
            QLineEdit* e = edits[Pick(int(edits.size()))];
            const QString text = TypedText();
            BeginAction("type \"" + text + "\" into " + NameOf(e) + with);
            QTest::mouseClick(e, Qt::LeftButton, Qt::NoModifier, e->rect().center());
            if (Usable(e))
                Type(e, text);
        } else if (kind < 80) {
            QList<QTabBar*> bars = Controls<QTabBar>(windows);
            if (bars.isEmpty())
                return false;
            QTabBar* bar = bars[Pick(int(bars.size()))];
            const int tab = Pick(bar->count());
            if (!bar->isTabVisible(tab) || !bar->isTabEnabled(tab))
                return false;
            BeginAction(QString("tab %1 \"%2\" of %3%4").arg(tab).arg(bar->tabText(tab), NameOf(bar), with));
            QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(tab).center());
        } else if (kind < 86) {
            const QList<QAbstractItemView*> views = Controls<QAbstractItemView>(windows);
            if (views.isEmpty() || !views.first())
                return false;
            QAbstractItemView* v = views[Pick(int(views.size()))];
            QAbstractItemModel* m = v->model();
            if (!m || m->rowCount() == 0 || m->columnCount() == 0)
                return false;
            const QModelIndex index = m->index(Pick(m->rowCount()), Pick(m->columnCount()));
            v->scrollTo(index);
            const QPoint at = v->visualRect(index).center();
            const QString text = TypedText();
            const bool edit = Chance(0.6);
            BeginAction(QString("%1 cell %2,%3 of %4%5%6")
                            .arg(edit ? "edit" : "click")
                            .arg(index.row())
                            .arg(index.column())
                            .arg(NameOf(v), edit ? " with \"" + text + "\"" : QString(), with));
            if (!edit) {
                QTest::mouseClick(v->viewport(), Qt::LeftButton, Qt::NoModifier, at);
            } else {
                QTest::mouseClick(v->viewport(), Qt::LeftButton, Qt::NoModifier, at);
                if (Usable(v))
                    QTest::mouseDClick(v->viewport(), Qt::LeftButton, Qt::NoModifier, at);
                QWidget* editor = QApplication::focusWidget();
                if (editor && editor != v && Usable(editor) && v->isAncestorOf(editor))
                    Type(editor, text);
            }
        } else if (kind < 91) {
            QWidget* w = PickNamedControl(windows);
            if (!w)
                return false;
            BeginAction("double-click " + NameOf(w) + with);
            QTest::mouseDClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center());
        } else if (kind < 95) {
            QWidget* w = PickNamedControl(windows);
            if (!w)
                return false;
            BeginAction("right-click " + NameOf(w) + with);
            const QPoint at = w->rect().center();
            QTest::mouseClick(w, Qt::RightButton, Qt::NoModifier, at);
            if (Usable(w)) {
                QContextMenuEvent menu(QContextMenuEvent::Mouse, at, w->mapToGlobal(at));
                QApplication::sendEvent(w, &menu);
            }
        } else if (kind < 97) {
            // A key with modifiers on a control: shortcuts and the Ctrl+Alt gestures that show hidden
            // buttons.
            QWidget* w = PickNamedControl(windows);
            if (!w)
                return false;
            static const Qt::Key keys[] = {Qt::Key_A,     Qt::Key_O,      Qt::Key_S,      Qt::Key_Return,
                                           Qt::Key_Space, Qt::Key_Escape, Qt::Key_Delete, Qt::Key_F5,
                                           Qt::Key_Up,    Qt::Key_Down};
            const Qt::Key key = keys[Pick(int(std::size(keys)))];
            const Qt::KeyboardModifiers modifiers =
                Chance(0.5) ? (Qt::ControlModifier | Qt::AltModifier) : Qt::KeyboardModifiers(Qt::NoModifier);
            BeginAction(QString("key %1%2 on %3%4")
                            .arg(modifiers ? "Ctrl+Alt+" : "")
                            .arg(QKeySequence(key).toString(), NameOf(w), with));
            w->setFocus();
            QTest::keyClick(w, key, modifiers);
        } else if (kind < 99) {
            // A secondary window closed by its frame.
            QList<QWidget*> others;
            for (QWidget* w : windows)
                if (w != Forms().iStart && w->isVisible())
                    others << w;
            if (others.isEmpty())
                return false;
            QWidget* w = others[Pick(int(others.size()))];
            BeginAction("close the window " + w->objectName() + with);
            w->close();
        } else {
            BeginAction("wait" + with);
            QTest::qWait(20);
        }
        return true;
    }

    // A menu shown by popup() stays open for the next act: an item picked by the keys, or Escape.
    void ActInMenu(QWidget* popup) {
        BeginAction(QString("in the menu %1").arg(popup->objectName()));
        auto* menu = qobject_cast<QMenu*>(popup);
        if (!menu) {
            popup->close();
            return;
        }
        const int downs = Pick(5);
        for (int i = 0; i < downs; ++i)
            QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Chance(0.7) ? Qt::Key_Return : Qt::Key_Escape);
    }

    // Lets the queued events (plug events, a job's ticks) run before the checks.
    void Settle() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QTest::qWait(2);
        }
    }

    void Check(bool faultFired, size_t firedBefore, uint64_t mark,
               const std::map<QString, QString>& textsBefore) {
        if (DeviceOperationRunning())
            Finding("operation left running", "a device operation runs after the action returned");
        // A flash shown done must have put exactly the image the page showed into the adapter.
        for (const MonkeyDialogs::Shown& m : dialogs_.messages)
            if (m.text.contains("Flash OK") && emu_.ReceivedFirmware() != Tools().FirmwareImage)
                Finding("flash OK with another image",
                        QString("the adapter holds %1 bytes, the page showed %2")
                            .arg(emu_.ReceivedFirmware().size())
                            .arg(Tools().FirmwareImage.size()));
        const ParametersState& p = Parameters();
        const TuningState& t = Tuning();
        // A menu shown by popup() waits for the next act.
        if (QApplication::activePopupWidget())
            return;
        if (QWidget* w = QApplication::activeModalWidget()) {
            // An open modal window (the options editor) is the user's to close; its lock is its own.
            if (w->objectName() != "ini_options")
                Finding("modal left open", w->objectName() + " " + w->metaObject()->className());
            return;
        }
        QStringList flags;
        const std::pair<bool, const char*> busyFlags[] = {
            {p.ReadingIcInfo != 0, "ReadingIcInfo"},
            {p.LoadingSetFile != 0, "LoadingSetFile"},
            {p.ReadingOtp != 0, "ReadingOtp"},
            {p.BurningOtp != 0, "BurningOtp"},
            {p.CheckingOtpBlank != 0, "CheckingOtpBlank"},
            {p.QuietLoadFlag != 0, "QuietLoadFlag"},
            {t.FeedbackModeBusy != 0, "FeedbackModeBusy"},
            {t.WritingSpeedCurve != 0, "WritingSpeedCurve"},
            {t.Close2OpenRunning != 0, "Close2OpenRunning"},
            {Tools().RegisterTreeLoading != 0, "RegisterTreeLoading"},
            {Device().PumpWhileSending != 0, "PumpWhileSending"},
            {Device().Discovering != 0, "Discovering"}};
        for (const auto& [set, name] : busyFlags)
            if (set)
                flags << name;
        const QString busy = flags.join(' ');
        if (!busy.isEmpty())
            Finding("busy flag left set", busy.trimmed());
        const MainFrame& frame = Frame();
        if (frame.SheetControl) {
            const bool connected = AdapterControlsPage().shownConnection == 1;
            const bool expected = connected && p.ReadingIcInfo == 0;
            if (frame.SheetControl->isEnabled() != expected)
                Finding("page control state", QString("enabled %1 with the adapter shown %2")
                                                  .arg(frame.SheetControl->isEnabled())
                                                  .arg(connected ? "connected" : "not connected"));
            if (connected != bool(Device().AdapterHandle) && emu_.IsPresent() == connected)
                Finding("adapter shown", QString("shown %1, link %2, adapter %3")
                                             .arg(connected)
                                             .arg(bool(Device().AdapterHandle))
                                             .arg(emu_.IsPresent() ? "present" : "absent"));
        }
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->isVisible() && !w->isEnabled() && w->windowType() != Qt::Popup)
                Finding("window left disabled", w->objectName());
        }
        // Jobs.
        if (t.JobMask != 0 && (!t.Thread || t.Thread->Suspended()))
            Finding("job without ticker",
                    QString("job mask 0x%1 with the ticker suspended").arg(t.JobMask, 0, 16));
        if ((t.JobMask & JobBit::Sampling) && (!RealMonitorWindow() || !RealMonitorWindow()->isVisible()))
            Finding("sampling without monitor", "the sampling bit is set with the monitor window closed");
        if (t.JobMask == 0) {
            if (t.Thread && !t.Thread->Suspended()) {
                // The restoring tick comes with the next timer event.
                if (!QTest::qWaitFor([&] { return t.Thread->Suspended(); }, 2000))
                    Finding("ticker left running", "no job, the ticker not suspended");
            }
        }
        for (QAbstractButton* b : Forms().iStart->findChildren<QAbstractButton*>()) {
            const QString name = b->objectName();
            if (t.JobMask == 0 && (name == "btn_read_back_speed_avg" || name == "btn_g_scan") &&
                (b->text().isEmpty() || b->text() == "Running" || b->text().endsWith('%')))
                Finding("job caption left", name + " shows \"" + b->text() + "\" with no job");
        }
        // Success shown for an action during which a fault fired. A job that sends meets faults of its own
        // in its ticks; such a step is not judged on them, as below.
        if (faultFired && !jobSeen) {
            QStringList fired;
            bool onlyReads = true;
            bool onlyData = true;
            bool offTransfer = true; // no fault fired on a command that carries the firmware image
            for (size_t i = firedBefore; i < emu_.FaultsFired().size(); ++i) {
                const QString& what = emu_.FaultsFired()[i].what;
                // The tester board's poll and the drive scan after an operation are no part of it.
                const uint64_t seq = emu_.FaultsFired()[i].seq;
                bool poll = false;
                bool transfer = false;
                for (const CommandRecord& r : emu_.Log().Since(mark))
                    if (r.seq == seq) {
                        poll = r.family == CommandFamily::TesterStatus || r.family == CommandFamily::Inquiry;
                        transfer = r.family == CommandFamily::FwBlock || r.family == CommandFamily::FwLast ||
                                   r.family == CommandFamily::LiteBlock ||
                                   r.family == CommandFamily::LiteFinal;
                    }
                if (poll)
                    continue;
                // A link failure that the next send of the same command carried failed nothing.
                if (IsLinkFault(what) && !AnyCommandFailedForGood(emu_.Log().Since(mark)))
                    continue;
                // The chip's supply is no part of the adapter's flash, whichever command it dropped at.
                offTransfer = offTransfer && (!transfer || what.startsWith("SupplyDrop"));
                fired << what;
                onlyReads = onlyReads && (what.startsWith("Flip") || what.startsWith("ShortReply"));
                onlyData = onlyData && IsDataFault(what);
            }
            // A load, a compare or a status refresh shows what one read of the chip gave: a read gone wrong
            // shows wrong.
            static const QRegularExpression shows(
                R"(Load Data From|Compare Complete|Dump Data From|Status Refreshed From The Chip)");
            // A register-buffer write (a setting file's load is one) is not read back: a fault the adapter
            // answers with good status (a chip without supply answers so too) leaves it shown written. OTP
            // writes are proven; they stay in.
            static const QRegularExpression bufferWrite(
                R"(Written To Buffer|Pages? Sent To Buffer|Setting File Loaded:)");
            // Update clears the adapter's set table first and goes on whatever that read and write return, a
            // boot-code poll is asked again, and the chip's supply is no part of it: what counts is that the
            // image's own commands went through and the adapter holds the image (checked above).
            const auto designedFlash = [&](const QString& text) {
                const bool is = offTransfer && text.contains("Flash OK");
                if (is)
                    ++flashOverOtherFaults;
                return is;
            };
            const auto designed = [&](const QString& text) {
                if (designedFlash(text))
                    return true;
                const bool is =
                    (onlyReads && shows.match(text).hasMatch()) ||
                    (onlyData && (shows.match(text).hasMatch() || bufferWrite.match(text).hasMatch()));
                if (is)
                    ++overDataFaults;
                return is;
            };
            // A fault that fires after the box (a later poll of the tester board) is not the box's.
            if (fired.isEmpty())
                return;
            for (const MonkeyDialogs::Shown& m : dialogs_.messages)
                if (m.firedBefore > firedBefore && SuccessText(m.text) && !designed(m.text))
                    Finding("success box after a fault",
                            "\"" + QString(m.text).replace('\n', ' ') + "\" with " + fired.join(", "));
            for (const auto& [name, text] : ShownTexts()) {
                const auto was = textsBefore.find(name);
                if (SuccessText(text) && (was == textsBefore.end() || was->second != text) && !designed(text))
                    Finding("success text after a fault",
                            name + " \"" + text.left(80) + "\" with " + fired.join(", "));
            }
        }
    }

    // What the user saw against what happened in the action: the emulator's answers, the program's log
    // lines ("<step> Fail", the verdicts), the boxes with their icons, the sign, the labels and edits, the
    // production memo. A success text after a step of the action failed, and a failed step that nothing on
    // screen tells, are findings.
    // Where the step's last user act began, when a step makes more than one (the options gesture, then
    // the gate; an image picked, then Update): a success of that act is judged against its own failures.
    struct ActStart {
        int line = 0;
        int box = 0;
        uint64_t sent = 0;
        std::map<QString, ScreenText> texts;
        QString memo;
    };
    ActStart act_;
    void MarkAct() {
        act_ = {logTap ? logTap->LoggedSoFar() : 0, int(dialogs_.messages.size()), emu_.Log().Mark(),
                ScreenTexts(), ProductionMemo()};
    }

    void CheckTold(uint64_t mark, const QStringList& logged) {
        struct Failed {
            QString what;
            int line = -1;    // its log line, or -1
            uint64_t seq = 0; // its command, or 0
            int box = -1;     // its box, or -1
        };
        std::vector<Failed> failed;
        for (int i = 0; i < logged.size(); ++i)
            if (FailLogLine(logged[i]))
                failed.push_back({"log \"" + logged[i] + "\"", i, 0, -1});
        const std::vector<CommandRecord> sent = emu_.Log().Since(mark);
        for (size_t i = 0; i < sent.size(); ++i) {
            const CommandRecord& r = sent[i];
            // The tester board's poll and the drive scan are no step of the action.
            if (r.family == CommandFamily::TesterStatus || r.family == CommandFamily::Inquiry ||
                (r.status == 0 && !r.refused))
                continue;
            // A command sent again and answered good is a step retried, not a step failed.
            const bool retried =
                std::any_of(sent.begin() + long(i) + 1, sent.end(), [&r](const CommandRecord& a) {
                    return a.cdb == r.cdb && a.dir == r.dir && a.length == r.length && a.status == 0 &&
                           !a.refused;
                });
            if (retried)
                continue;
            QString cdb;
            for (uint8_t b : r.cdb)
                cdb += QString::asprintf("%02X ", b);
            failed.push_back({QString("command %1 [%2] %3")
                                  .arg(FamilyName(r.family), cdb.trimmed(),
                                       r.refused ? QString("refused") : QString("status %1").arg(r.status)),
                              -1, r.seq, -1});
        }
        const std::vector<MonkeyDialogs::Shown>& shown = dialogs_.messages;
        for (int k = 0; k < int(shown.size()); ++k)
            if (FailureBox(shown[size_t(k)].icon, shown[size_t(k)].text) && !shown[size_t(k)].nested)
                failed.push_back(
                    {"box \"" + QString(shown[size_t(k)].text).replace('\n', ' ') + "\"", -1, 0, k});
        const auto story = [](const std::vector<Failed>& list) {
            QStringList what;
            for (const Failed& f : list)
                what << f.what;
            if (what.size() > 6)
                what = what.mid(0, 6) << QString("and %1 more").arg(what.size() - 6);
            return what.join("; ");
        };
        // The failures of the last act before a box (by the log lines and commands before it), before a
        // verdict line, and in all.
        const auto before = [&](int linesBefore, uint64_t sentBefore, int boxBefore) {
            std::vector<Failed> list;
            for (const Failed& f : failed)
                if ((f.line >= act_.line && f.line < linesBefore) ||
                    (f.seq >= act_.sent && f.seq < sentBefore) || (f.box >= act_.box && f.box < boxBefore))
                    list.push_back(f);
            return list;
        };
        const std::vector<Failed> failedInAct = before(int(logged.size()), UINT64_MAX, int(shown.size()));

        // (a) A success text after a failed step of the action.
        for (int k = act_.box; k < int(shown.size()); ++k) {
            const MonkeyDialogs::Shown& m = shown[size_t(k)];
            if (!SuccessText(m.text) || FailureBox(m.icon, m.text))
                continue;
            const std::vector<Failed> earlier = before(m.linesBefore, m.sentBefore, k);
            if (!earlier.empty())
                Finding("success box after a failed step",
                        "\"" + QString(m.text).replace('\n', ' ') + "\" after " + story(earlier));
        }
        QStringList verdicts;
        bool toldByVerdict = false;
        for (int i = 0; i < logged.size(); ++i) {
            if (FailVerdictLine(logged[i]))
                toldByVerdict = true;
            if (i < act_.line || !PassVerdictLine(logged[i]))
                continue;
            int boxesBefore = 0;
            while (boxesBefore < int(shown.size()) && shown[size_t(boxesBefore)].linesBefore <= i)
                ++boxesBefore;
            // A production PASS is judged by the chip: a bank-1 byte that a pulse did not program sends the
            // set into the spare bank, a read-back difference on the way that the verdict rightly outlives.
            if (logged[i].startsWith(QString(kProductionBurnOperation) + " PASS")) {
                if (const QString wrong = ChipWithoutTheSet(emu_.Otp()); !wrong.isEmpty())
                    Finding("PASS verdict with the chip not holding the set",
                            "\"" + logged[i] + "\": " + wrong);
                continue;
            }
            std::vector<Failed> earlier;
            for (const Failed& f : before(i, 0, boxesBefore))
                if (f.line != i)
                    earlier.push_back(f);
            if (!earlier.empty())
                Finding("PASS verdict after a failed step", "\"" + logged[i] + "\" after " + story(earlier));
        }
        // The texts that stay on screen are judged at the action's end: against every failure in it.
        bool toldOnScreen = false;
        for (const auto& [name, now] : ScreenTexts()) {
            const auto was = act_.texts.find(name);
            const bool changed = was == act_.texts.end() || was->second.text != now.text;
            // A failure sign tells, whichever action put it up; a label tells when it changed.
            if (now.shown && FailureText(now.text) && (changed || name == "action sign"))
                toldOnScreen = true;
            if (!now.shown || !changed || !SuccessText(now.text))
                continue;
            // The tester line says which supply is on: only the supply's own command or step belies it.
            static const QRegularExpression supply(R"(Turn DC )");
            static const QRegularExpression supplyStep(R"(Supply|F8 0F 00 06|Power)");
            std::vector<Failed> belied;
            for (const Failed& f : failedInAct)
                if (!supply.match(now.text).hasMatch() || supplyStep.match(f.what).hasMatch())
                    belied.push_back(f);
            if (!belied.empty())
                Finding("success text after a failed step",
                        name + " \"" + now.text.left(80) + "\" after " + story(belied));
        }
        // The memo's verdict, PASS or FAIL; its "...Done!" lines tell the BURN's progress, not its end.
        const QString memo = ProductionMemo();
        const QString memoAdded = memo.startsWith(act_.memo) ? memo.mid(act_.memo.size()) : memo;
        static const QRegularExpression memoPass(R"(\bPASS\b|Pass!)");
        for (const QString& line : memoAdded.split('\n', Qt::SkipEmptyParts)) {
            if (FailureText(line))
                toldOnScreen = true;
            else if (memoPass.match(line).hasMatch() && !failedInAct.empty())
                Finding("success text after a failed step",
                        "production memo \"" + line.trimmed().left(80) + "\" after " + story(failedInAct));
        }

        // (b) A failed step that nothing on screen tells: no failure box, sign, label, memo line or verdict.
        bool toldInBox = false;
        for (const MonkeyDialogs::Shown& m : shown)
            toldInBox = toldInBox || FailureBox(m.icon, m.text);
        if (!failed.empty()) {
            ++judged.withFailedStep;
            if (!toldInBox && !toldOnScreen && !toldByVerdict)
                Finding("failed step not shown", story(failed));
        }
    }

public:
    // Steps judged against what happened in them, those left unjudged (the world acted, the adapter was
    // away, went or came, a job ran), and those in which a step failed.
    struct {
        int steps = 0, world = 0, plugged = 0, job = 0, withFailedStep = 0;
    } judged;

    // The controls an action greyed that no later action gave back, with the step that greyed them: for
    // the report at the end, to be judged against what the program's state asks.
    std::map<QString, QString> greyed;

private:
    void TrackGreyed(const std::map<QPointer<QWidget>, bool>& before) {
        if (Tuning().JobMask != 0)
            return;
        for (const auto& [w, enabled] : ControlStates()) {
            const QString name = w->window()->objectName() + "/" + w->objectName();
            const auto was = before.find(w);
            if (enabled)
                greyed.erase(name);
            else if (was != before.end() && was->second)
                greyed[name] = QString("step %1: %2").arg(step).arg(action);
        }
    }

    QuadrelEmulator& emu_;
    MonkeyDialogs& dialogs_;
    int armedFor_ = 0; // actions the armed fault stays for
    QString armedWhat_;
};
} // namespace

extern "C" void __sanitizer_set_death_callback(void (*callback)()) __attribute__((weak));

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    uint64_t seed = 1;
    int steps = 2000;
    bool lite = false;
    for (int i = 1, positional = 0; i < argc; ++i) {
        const QString arg = argv[i];
        if (arg == "lite" || arg == "full")
            lite = arg == "lite";
        else if (arg.startsWith("verbose="))
            verboseFrom = arg.mid(8).toInt();
        else if (positional == 0 && ++positional)
            seed = std::strtoull(argv[i], nullptr, 0);
        else if (positional == 1 && ++positional)
            steps = std::atoi(argv[i]);
    }
    seedOfRun = seed;
    firmwareFromStep = steps / 2 + 1;
    rng.seed(seed);
    if (__sanitizer_set_death_callback)
        __sanitizer_set_death_callback(PrintActionOnDeath);
    std::thread(Watchdog).detach();
    previousHandler = qInstallMessageHandler(MessageHandler);

    MonkeyFixture fixture(lite ? Persona::Lite : Persona::Full);
    fixture.emulator->SetLogCapacity(4096);
    MonkeyDialogs dialogs(fixture.home->Path(), *fixture.emulator);
    ShowCounter showCounter;
    app.installEventFilter(&showCounter);
    JobWatch jobWatch;
    app.installEventFilter(&jobWatch);
    LogTap tap;
    if (!tap.Bound()) {
        std::printf("the log socket %s could not be bound\n", qPrintable(MorvaneSocketPath()));
        std::_Exit(1);
    }
    logTap = &tap;
    QTimer modalActor;
    modalActor.setInterval(30);
    QObject::connect(&modalActor, &QTimer::timeout, [] { ActInsideModal(); });
    modalActor.start();

    QElapsedTimer timer;
    timer.start();
    Monkey monkey(fixture, dialogs);
    for (step = 1; step <= steps; ++step)
        monkey.Step();
    modalActor.stop();

    std::printf("seed %llu, %s adapter: %d actions in %.0f s, %d faults armed, %d fired, %d boxes answered, "
                "%d acts in modal windows and menus\n",
                static_cast<unsigned long long>(seed), lite ? "Lite" : "full", steps,
                double(timer.elapsed()) / 1000.0, faultsArmed, faultsFired, boxes, modalActs);
    std::printf(
        "  successes of loads and register-buffer writes over data faults answered good (designed: one "
        "read, no read-back): %d\n",
        overDataFaults);
    std::printf("  options editor shown %d times; firmware images offered:", optionsShown);
    for (const auto& [kind, count] : imagesOffered)
        std::printf(" %s %d", qPrintable(kind), count);
    std::printf(
        "\n  firmware updates: %d asked, %d agreed, %d Flash OK, %d Flash Fail, %d boot-code notes; Flash OK "
        "over faults off the image's own commands (designed: set-table clear, poll, chip supply): %d\n",
        updatesAsked, updatesAgreed, flashOk, flashFail, flashChipBoot, flashOverOtherFaults);
    std::printf("  %d controls used; windows shown (steps):", int(controlsUsed.size()));
    for (const auto& [name, count] : windowsSeen)
        std::printf(" %s %d", qPrintable(name), count);
    std::printf("\n");
    std::printf("  controls greyed at the end, by the step that greyed them (%d):\n",
                int(monkey.greyed.size()));
    for (const auto& [name, where] : monkey.greyed)
        std::printf("    %s  <- %s\n", qPrintable(name), qPrintable(where.left(200)));
    const auto& judged = monkey.judged;
    std::printf(
        "  steps judged against what happened: %d, with a failed step: %d; left unjudged: %d world, %d "
        "adapter away, plugged or in its boot code, %d job\n",
        judged.steps - judged.world - judged.plugged - judged.job, judged.withFailedStep, judged.world,
        judged.plugged, judged.job);
    for (const auto& [kind, count] : findingKinds)
        std::printf("  %s: %d\n", qPrintable(kind), count);
    if (!warnings.empty()) {
        std::printf("  Qt warnings (%d kinds):\n", int(warnings.size()));
        for (const auto& [text, count] : warnings)
            std::printf("    %dx %s\n", count, qPrintable(text));
    }
    std::fflush(stdout);
    // The forms go before the session's own teardown.
    DestroyForms();
    std::_Exit(findings.empty() ? 0 : 2);
}
