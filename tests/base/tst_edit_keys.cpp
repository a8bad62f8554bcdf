#include "app/forms_ui.h"
#include "app/main_window_form.h"
#include "base/dialog_service.h"
#include "config/options_editor_form.h"
#include "config/options_gate_ui.h"
#include "config/options_password.h"
#include "identification_fixture.h"
#include "session_gui.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTest>
#include <QTextStream>

#include <optional>

// Every edit with a character filter, worked by its keys as a user works it: the filter checks what is
// typed, never the keys that edit (select all, Delete, the clipboard keys, undo), and a paste takes the
// characters that typing takes, nothing more.
class EditKeysTest : public QObject {
    Q_OBJECT
private slots:
    void cleanup();
    void editingKeysWork_data();
    void editingKeysWork();
    void pasteTakesWhatTypingTakes_data();
    void pasteTakesWhatTypingTakes();

private:
    QLineEdit* Field(const QString& name, bool inOptionsEditor);

    std::optional<IdentificationWindowFixture> window_;
    std::optional<GuiSession> options_;
};

namespace {
constexpr const char* kPassword = "Fan-Motor 7";

// The filtered edits: where each lives, a text it holds, and a character its filter refuses.
struct FilteredEdit {
    const char* name;
    bool inOptionsEditor;
    const char* start;
    const char* refused;
};
constexpr FilteredEdit kEdits[] = {
    {"edit_shrink", false, "100.0", "a"},     {"edit_g_interval_time", false, "12000", "."},
    {"edit_target_rpm1", false, "1500", "."}, {"edit_aLowSpeedDutyIndex", false, "20.5", "a"},
    {"edit_point1_val0", false, "1500", "a"}, {"edit_point1_val1", false, "50.25", "-"},
    {"edit_12v_freq", true, "7", "a"},        {"edit_chip_ver", true, "1A", "g"},
};

void AddEditColumns() {
    QTest::addColumn<QString>("edit");
    QTest::addColumn<bool>("inOptionsEditor");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("refused");
}

// How the key events carry their text: as the X server gives them to the program (Ctrl+A carries the
// control character 0x01, Delete 0x7F), or as Qt Test makes them (Ctrl+A carries "a", Delete nothing).
enum class KeyText { XServer, QtTest };
KeyText g_keyText = KeyText::XServer;

void Ctrl(QLineEdit* field, Qt::Key key) {
    if (g_keyText == KeyText::QtTest)
        QTest::keyClick(field, key, Qt::ControlModifier);
    else
        QTest::sendKeyEvent(QTest::Click, field, key, QString(QChar(key - Qt::Key_A + 1)),
                            Qt::ControlModifier);
}

void Delete(QLineEdit* field) {
    if (g_keyText == KeyText::QtTest)
        Delete(field);
    else
        QTest::sendKeyEvent(QTest::Click, field, Qt::Key_Delete, QString(QChar(0x7F)), Qt::NoModifier);
}

QString Clipboard() {
    return QGuiApplication::clipboard()->text();
}
} // namespace

void EditKeysTest::cleanup() {
    if (Forms().ini_options && Forms().ini_options->isVisible())
        Forms().ini_options->close();
    window_.reset();
    options_.reset();
}

QLineEdit* EditKeysTest::Field(const QString& name, bool inOptionsEditor) {
    if (!inOptionsEditor) {
        window_.emplace();
        auto* field = Forms().iStart->Ctl<QLineEdit>(name);
        // The page enables its edits once a chip was read; the keys are what is tried here.
        field->setEnabled(true);
        return field;
    }
    options_.emplace(SessionOptions{.adapter = false}, WindowStart::Hidden);
    QString in = QString(kPassword) + "\n";
    QTextStream input(&in);
    QString error;
    if (SetOptionsPassword(input, options_->Home().Path(), error) != 0)
        qFatal("no options password: %s", qPrintable(error));
    options_->Dialogs().AnswerText(kPassword);
    QAbstractButton* option = OptionsGatePage().btn_option;
    option->setEnabled(true);
    option->click();
    if (!Forms().ini_options || !Forms().ini_options->isVisible())
        qFatal("the options editor did not open");
    return Forms().ini_options->findChild<QLineEdit*>(name);
}

void EditKeysTest::editingKeysWork_data() {
    AddEditColumns();
    QTest::addColumn<QString>("keys");
    QTest::addColumn<bool>("xServerText");
    for (const FilteredEdit& e : kEdits) {
        for (const char* keys : {"Ctrl+A, typing", "Home, Delete", "Ctrl+C, End, Ctrl+V", "Ctrl+X, Ctrl+Z",
                                 "paste with a refused character", "typed refused character"}) {
            for (const bool xServer : {true, false})
                QTest::addRow("%s: %s, %s", e.name, keys, xServer ? "X server's text" : "Qt Test's text")
                    << e.name << e.inOptionsEditor << e.start << e.refused << QString(keys) << xServer;
        }
    }
}

void EditKeysTest::editingKeysWork() {
    QFETCH(QString, edit);
    QFETCH(bool, inOptionsEditor);
    QFETCH(QString, start);
    QFETCH(QString, refused);
    QFETCH(QString, keys);
    QFETCH(bool, xServerText);
    g_keyText = xServerText ? KeyText::XServer : KeyText::QtTest;
    QLineEdit* field = Field(edit, inOptionsEditor);
    QVERIFY(field);
    field->setText(start);
    field->setFocus();
    QGuiApplication::clipboard()->clear();
    if (keys == "Ctrl+A, typing") {
        // The whole text selected is replaced, not typed into where the caret stood.
        Ctrl(field, Qt::Key_A);
        QTest::keyClicks(field, "5000");
        QCOMPARE(field->text(), QString("5000"));
    } else if (keys == "Home, Delete") {
        QTest::keyClick(field, Qt::Key_Home);
        Delete(field);
        QCOMPARE(field->text(), start.mid(1));
    } else if (keys == "Ctrl+C, End, Ctrl+V") {
        Ctrl(field, Qt::Key_A);
        Ctrl(field, Qt::Key_C);
        QCOMPARE(Clipboard(), start);
        QTest::keyClick(field, Qt::Key_End);
        Ctrl(field, Qt::Key_V);
        QCOMPARE(field->text(), start + start);
    } else if (keys == "Ctrl+X, Ctrl+Z") {
        Ctrl(field, Qt::Key_A);
        Ctrl(field, Qt::Key_X);
        QCOMPARE(field->text(), QString());
        QCOMPARE(Clipboard(), start);
        Ctrl(field, Qt::Key_Z);
        QCOMPARE(field->text(), start);
    } else if (keys == "paste with a refused character") {
        // The paste is refused whole: a number with a character left out would be another number.
        QGuiApplication::clipboard()->setText("5" + refused + "5");
        Ctrl(field, Qt::Key_A);
        Ctrl(field, Qt::Key_V);
        QCOMPARE(field->text(), start);
        QGuiApplication::clipboard()->setText("5555");
        Ctrl(field, Qt::Key_V);
        QCOMPARE(field->text(), QString("5555"));
    } else {
        QTest::keyClick(field, Qt::Key_End);
        QTest::keyClicks(field, refused);
        QCOMPARE(field->text(), start);
    }
}

// Each character, typed after the text and pasted after it, is taken by both or by neither.
void EditKeysTest::pasteTakesWhatTypingTakes_data() {
    AddEditColumns();
    for (const FilteredEdit& e : kEdits)
        QTest::newRow(e.name) << e.name << e.inOptionsEditor << e.start << e.refused;
}

void EditKeysTest::pasteTakesWhatTypingTakes() {
    QFETCH(QString, edit);
    QFETCH(bool, inOptionsEditor);
    QFETCH(QString, start);
    g_keyText = KeyText::XServer;
    QLineEdit* field = Field(edit, inOptionsEditor);
    QVERIFY(field);
    QStringList typedTaken;
    QStringList pastedTaken;
    for (const QChar c : QString("0123456789.-+aAfFgGzZ ,x")) {
        field->setText(start);
        QTest::keyClick(field, Qt::Key_End);
        QTest::keyClicks(field, QString(c));
        if (field->text() == start + c)
            typedTaken << QString(c);
        field->setText(start);
        QTest::keyClick(field, Qt::Key_End);
        QGuiApplication::clipboard()->setText(QString(c));
        Ctrl(field, Qt::Key_V);
        if (field->text() == start + c)
            pastedTaken << QString(c);
    }
    QVERIFY(!typedTaken.isEmpty());
    QCOMPARE(pastedTaken.join(""), typedTaken.join(""));
}

QTEST_MAIN(EditKeysTest)
#include "tst_edit_keys.moc"
