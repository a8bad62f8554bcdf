#pragma once

#include "told_steps.h"

#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <algorithm>

// Whether a line the program shows a user speaks in one voice: the program's long-standing fixed texts
// stand as they were always written (Title Case, "Fail!"), and the program's own sentences are in
// sentence case, with only the captions they name (a button's, a page's, a group's) in capitals.
namespace one_voice {
inline QStringList Captions() {
    QStringList captions{"Wr Param To Buffer",
                         "Read IC Info",
                         "Speed Curve",
                         "Refresh Status",
                         "Send To Buffer",
                         "Register Access",
                         "Motion Control",
                         "Auto",
                         "Lite",
                         "Refresh",
                         "Quadrel",
                         "XML"};
    captions += told_steps::kReadGroups;
    captions += told_steps::kFixedGroups;
    captions += told_steps::kCaptions.values();
    // The longer caption first: "Speed Curve Mode Select" before "Speed Curve".
    std::sort(captions.begin(), captions.end(),
              [](const QString& a, const QString& b) { return a.size() > b.size(); });
    return captions;
}

// Sentence case: once the captions are taken out, only a sentence's first word, an abbreviation ("OTP",
// "I2C") or a word with a digit starts with a capital.
inline bool SentenceCase(const QString& words) {
    static const QStringList captions = Captions();
    QString text = words;
    for (const QString& caption : captions)
        text.replace(caption, "x");
    static const QRegularExpression word("[A-Za-z][A-Za-z0-9'-]*");
    static const QRegularExpression noCapitalWord("[0-9]|^[A-Z]+s?$");
    static const QRegularExpression sentenceEnd("[.!?] ");
    for (const QString& sentence : text.split(sentenceEnd)) {
        bool first = true;
        for (auto it = word.globalMatch(sentence); it.hasNext();) {
            const QString w = it.next().captured();
            const bool capital = w.front().isUpper() && w.size() > 1 && !w.contains(noCapitalWord);
            if (capital && !first)
                return false;
            first = false;
        }
    }
    return true;
}

// Whether a line reads as Title Case, the voice of the fixed texts: of its words that are no abbreviation
// and have no digit (a quoted name left out), at least three, most start with a capital. A sentence that
// names a few captions stays well below.
inline bool ReadsAsTitleCase(const QString& line) {
    static const QRegularExpression quoted("\"[^\"]*\"");
    static const QRegularExpression word("[A-Za-z][A-Za-z0-9'-]*");
    static const QRegularExpression noCapitalWord("[0-9]|^[A-Z]+s?$");
    int words = 0;
    int capitals = 0;
    for (auto it = word.globalMatch(QString(line).remove(quoted)); it.hasNext();) {
        const QString w = it.next().captured();
        if (w.contains(noCapitalWord))
            continue;
        ++words;
        capitals += w.front().isUpper() ? 1 : 0;
    }
    return words >= 3 && capitals * 5 > words * 3;
}

// The fixed texts a failure line of the main window's actions can start with, as the program has always
// shown them; what follows one on its line is a sentence of the program's own.
inline const QList<QRegularExpression>& FixedTexts() {
    static const QList<QRegularExpression> texts = [] {
        QList<QRegularExpression> list;
        for (const char* pattern : {
                 R"(Write Parameters FAIL!)",
                 R"(Send [A-Za-z ]+, Fail!)",
                 R"(Read After Write Register Fail!)",
                 R"(Update To OTP Grid Fail!)",
                 R"(Update [A-Za-z0-9 ]+ Fail\(Phase\d+\)! Process Terminated\.)",
                 R"(Write Register Fail!)",
                 R"(Burn To Quadrel Fail!)",
                 R"(Read (Buffer|OTP) NG(\([0-9-]+\))?! Process Terminated\.)",
                 R"(All OTP Data Is Empty\(0xFF\)!)",
                 R"(Access IC Register Fail\.)",
                 R"(Access Register Abnormal!)",
                 R"(No Velmora Found\(Err\d+\)!)",
                 R"(Warning! IC Not Found!)",
                 R"(Please Power OFF/ON IC And Press Read IC Info in \[OTP\] Page!)",
                 R"(Burn (PASS|FAIL), [A-Za-z ]+ To [A-Za-z ]+: [^.!]+[.!])",
                 R"(Bank \d Write Failed\.)",
                 R"(Flash Fail!)",
                 R"(<<<<<<<<<<<Flash OK>>>>>>>>>>>)",
                 R"(Please Re-Start AP To Get The Latest Status\.)",
             })
            list << QRegularExpression(QString("^(?:%1)").arg(pattern));
        return list;
    }();
    return texts;
}

// A line shown to the user is in one voice: a sentence of the program's own, or a fixed text with nothing
// after it on its line but such a sentence.
inline bool InOneVoice(const QString& line) {
    const QString trimmed = line.trimmed();
    if (!ReadsAsTitleCase(trimmed))
        return true;
    for (const QRegularExpression& fixed : FixedTexts()) {
        const QRegularExpressionMatch m = fixed.match(trimmed);
        if (m.hasMatch() && !ReadsAsTitleCase(trimmed.mid(m.capturedLength())))
            return true;
    }
    return false;
}
} // namespace one_voice
