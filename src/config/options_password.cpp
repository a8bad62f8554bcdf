/*
 * Keeps the options password as a salted hash in a one-line key file and checks entries against
 * it. SetOptionsPasswordCommand picks the folder and hands standard input to SetOptionsPassword,
 * which writes the line built by OptionsPasswordRecord. OptionsPasswordMatches parses that line
 * and repeats Pbkdf2Sha256 with the stored salt and count, so writer and reader must agree on the
 * field layout.
 */
#include "config/options_password.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QTextStream>

#include <cstdio>

namespace {
// Applies to new records only; a stored record carries its own count, so changing this leaves
// existing key files usable.
constexpr int kIterations = 100000;
constexpr int kSaltBytes = 16;
constexpr const char* kScheme = "PBKDF2-SHA256";
constexpr const char* kKeyFileName = "Zorvex.key";

// The count of new records. The options-editor tests hash a password in nearly every case, which adds
// up under the sanitizers; only a test build takes a lower count from the environment.
int RecordIterations() {
#ifdef KESTRUM_TEST_BUILD
    bool ok = false;
    const int lowered = qEnvironmentVariableIntValue("KESTRUM_TEST_PBKDF2_ITERATIONS", &ok);
    if (ok && lowered > 0)
        return lowered;
#endif
    return kIterations;
}

bool SameBytes(const QByteArray& a, const QByteArray& b) {
    if (a.size() != b.size())
        return false;
    // Differences are gathered over the full length, so the time taken does not tell how many
    // leading bytes match.
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}
} // namespace

QByteArray Pbkdf2Sha256(const QByteArray& password, const QByteArray& salt, int iterations) {
    // One block of output: the derived key is as long as one SHA-256 digest.
    QMessageAuthenticationCode mac(QCryptographicHash::Sha256, password);
    mac.addData(salt);
    // Block number 1 as four big-endian bytes; the explicit length is needed because the literal
    // starts with a zero byte.
    mac.addData(QByteArray("\x00\x00\x00\x01", 4));
    QByteArray u = mac.result();
    QByteArray t = u;
    for (int i = 1; i < iterations; ++i) {
        // Reset drops the message but keeps the key, so each round is the HMAC of the previous
        // result. With iterations 1 the loop is skipped and the first result is returned.
        mac.reset();
        mac.addData(u);
        u = mac.result();
        for (qsizetype j = 0; j < t.size(); ++j)
            t[j] = static_cast<char>(t[j] ^ u[j]);
    }
    return t;
}

QByteArray OptionsPasswordRecord(const QString& password) {
    QByteArray salt(kSaltBytes, '\0');
    for (char& c : salt)
        c = static_cast<char>(QRandomGenerator::system()->bounded(256));
    const int iterations = RecordIterations();
    const QByteArray hash = Pbkdf2Sha256(password.toUtf8(), salt, iterations);
    // Four fields split by colons: scheme, count, 32 hex digits of salt and 64 of hash. No field
    // contains a colon itself, so the reader gets exactly four parts.
    return QByteArray(kScheme) + ":" + QByteArray::number(iterations) + ":" + salt.toHex() + ":" +
           hash.toHex() + "\n";
}

bool OptionsPasswordMatches(const QString& entry, const QString& folder) {
    QFile file(QDir(folder).filePath(kKeyFileName));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QList<QByteArray> parts = file.readLine(4096).trimmed().split(':');
    if (parts.size() != 4 || parts[0] != kScheme)
        return false;
    bool ok = false;
    const int iterations = parts[1].toInt(&ok);
    const QByteArray salt = QByteArray::fromHex(parts[2]);
    const QByteArray hash = QByteArray::fromHex(parts[3]);
    // The upper bound keeps a huge count in the file from stalling the prompt; 32 bytes is the
    // length of a SHA-256 digest.
    if (!ok || iterations < 1 || iterations > 10000000 || salt.isEmpty() || hash.size() != 32)
        return false;
    return SameBytes(Pbkdf2Sha256(entry.toUtf8(), salt, iterations), hash);
}

int SetOptionsPassword(QTextStream& input, const QString& folder, QString& error) {
    QString password = input.readLine();
    if (password.endsWith('\r'))
        password.chop(1);
    if (password.isEmpty()) {
        error = "No password given: the options password cannot be empty.";
        return 1;
    }
    if (password == "Password") {
        // The prompt hands this text back as an empty entry, so it could never be typed.
        error = "\"Password\" cannot be the options password; choose another one.";
        return 1;
    }
    // QSaveFile replaces the target only on commit, so a failed write leaves the previous key file
    // in place.
    QSaveFile file(QDir(folder).filePath(kKeyFileName));
    if (!file.open(QIODevice::WriteOnly)) {
        error = QString("Cannot create \"%1\": %2").arg(file.fileName(), file.errorString());
        return 1;
    }
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    file.write(OptionsPasswordRecord(password));
    if (!file.commit()) {
        error = QString("Cannot write \"%1\": %2").arg(file.fileName(), file.errorString());
        return 1;
    }
    return 0;
}

int SetOptionsPasswordCommand(int argc, char** argv) {
    // Must exist before applicationDirPath is called below.
    QCoreApplication app(argc, argv);
    QString home = qEnvironmentVariable("KESTRUM_HOME");
    if (home.isEmpty())
        home = QCoreApplication::applicationDirPath();
    QTextStream input(stdin);
    QString error;
    const int result = SetOptionsPassword(input, QDir(home).absolutePath(), error);
    if (result != 0)
        std::fprintf(stderr, "%s\n", qPrintable(error));
    return result;
}
