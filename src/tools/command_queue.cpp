#include "tools/command_queue.h"

#include "base/program_log.h"
#include "base/whole_file_write.h"
#include "parameters/setting_text.h"

#include <QDir>
#include <QFileInfo>

QByteArray CommandQueueFileBytes(const SelfTestInfo& info, const QStringList& queue) {
    QString text = "[MODEL]\r\n";
    text += "ChipNum=" + info.ChipNum + "\r\n";
    text += "ChipVersion=" + info.ChipVersion + "\r\n";
    text += "ICCode=" + info.ICCode + "\r\n";
    text += "SFTVersion=" + info.SelfTestVersion + "\r\n";
    // The extra line feed leaves an empty line after the model values: it ends the [MODEL] section.
    text += "ReleaseDate=" + info.ReleaseDate + "\n\r\n";
    text += "[ITEM]\r\n";
    for (int n = 0; n < queue.size(); ++n)
        text += QString::asprintf("ITEM%02d=", n) + queue[n] + "\r\n";
    return text.toLatin1();
}

Success SaveCommandQueueFile(const QString& path, const SelfTestInfo& info, const QStringList& queue) {
    return WriteWholeFile(path, CommandQueueFileBytes(info, queue));
}

namespace {

QueueFileLoad ReadQueueFile(const QString& path, const SelfTestInfo& info, bool compareVersion) {
    // What is no regular file or is larger than a queue file can be is refused with its own message;
    // any other file that cannot be read leaves the text empty, so its values differ from the
    // definition.
    OutsideFileRead refusal;
    const SettingText text = SettingText::Read(path, &refusal);
    if (!refusal.ok()) {
        LogLine("Load Command Queue File: " + refusal.message);
        if (refusal.refusal != OutsideFileRefusal::CannotOpen)
            return {false, refusal.message, {}};
    }
    struct Check {
        const char* key;
        const QString& expected;
        const char* message;
    };
    const Check checks[] = {
        {"ChipNum", info.ChipNum, "Command Quese File(Chip Number) Is Not Match XML!"},
        {"ChipVersion", info.ChipVersion, "Command Quese File(Chip Version) Is Not Match XML!"},
        {"ICCode", info.ICCode, "Command Quese File(IC Code) Is Not Match XML!"},
        {"SFTVersion", info.SelfTestVersion, "Command Quese File(SLT Version) Is Not Match XML!"},
    };
    for (const Check& check : checks) {
        if (!compareVersion && QString(check.key) == "SFTVersion")
            continue;
        if (text.ValueContaining("MODEL", check.key) != check.expected)
            return {false, check.message, {}};
    }
    QueueFileLoad result{true, {}, {}};
    for (int n = 0; n < kQueueMaxFileEntries; ++n) {
        const QString value = text.ValueContaining("ITEM", QString::asprintf("ITEM%02d", n));
        if (value.size() < 2)
            break;
        result.queue << value;
    }
    return result;
}

} // namespace

QueueFileLoad OpenCommandQueueFile(const QString& path, const SelfTestInfo& info) {
    return ReadQueueFile(path, info, true);
}

QueueFileLoad LoadLinkedCommandQueueFile(const QString& path, const SelfTestInfo& info) {
    return ReadQueueFile(path, info, false);
}

QString LinkedCommandQueuePath(const QString& exeFolder, const QString& name) {
    const QString folder = QDir::cleanPath(exeFolder + "/SelfCQF");
    QString relative = name;
    relative.replace('\\', '/');
    if (relative.trimmed().isEmpty() || QDir::isAbsolutePath(relative)) {
        LogLine("cqf Outside SelfCQF Refused: " + name);
        return {};
    }
    const QString path = QDir::cleanPath(folder + "/" + relative);
    if (!path.startsWith(folder + "/")) {
        LogLine("cqf Outside SelfCQF Refused: " + name);
        return {};
    }
    // A symbolic link inside the folder may still lead out of it: compare where it really is.
    const QFileInfo file(path);
    if (file.exists() || file.isSymLink()) {
        const QString real = file.canonicalFilePath();
        const QString realFolder = QDir(folder).canonicalPath();
        if (real.isEmpty() || realFolder.isEmpty() || !real.startsWith(realFolder + "/")) {
            LogLine("cqf Outside SelfCQF Refused: " + name);
            return {};
        }
    }
    return path;
}
