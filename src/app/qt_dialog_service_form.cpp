/*
 * Carries the program's dialog requests to Qt's modal dialogs and brings the answers back in the
 * program's own terms: button bits, icons and '|' filters are translated on the way in, the
 * clicked button on the way out. Each dialog takes the active window as parent, and its call
 * returns once the user has answered.
 */
#include "app/qt_dialog_service_form.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>

namespace {
QMessageBox::StandardButton ToQt(int button) {
    switch (button) {
    case DialogButton::Ok:
        return QMessageBox::Ok;
    case DialogButton::Cancel:
        return QMessageBox::Cancel;
    case DialogButton::Yes:
        return QMessageBox::Yes;
    case DialogButton::No:
        return QMessageBox::No;
    case DialogButton::Abort:
        return QMessageBox::Abort;
    case DialogButton::Retry:
        return QMessageBox::Retry;
    case DialogButton::Ignore:
        return QMessageBox::Ignore;
    default:
        return QMessageBox::NoButton;
    }
}

QMessageBox::Icon ToQt(DialogIcon icon) {
    switch (icon) {
    case DialogIcon::Information:
        return QMessageBox::Information;
    case DialogIcon::Warning:
        return QMessageBox::Warning;
    case DialogIcon::Error:
    case DialogIcon::Stop:
        return QMessageBox::Critical;
    case DialogIcon::Question:
        return QMessageBox::Question;
    default:
        return QMessageBox::NoIcon;
    }
}

// A default of '*.hex' is cut to '.hex', so 'motor' becomes 'motor.hex', while 'motor.bin' and
// also 'motor.v2' stay as typed because they have a suffix. An empty path, from a cancelled
// dialog, stays empty.
QString WithDefaultExtension(QString path, const QString& defaultExtension) {
    QString ext = defaultExtension;
    ext.remove('*');
    if (!path.isEmpty() && !ext.isEmpty() && QFileInfo(path).suffix().isEmpty())
        path += ext.startsWith('.') ? ext : "." + ext;
    return path;
}
} // namespace

// Takes the parts in pairs, description then patterns; a last part without a partner is dropped.
// Qt separates patterns by spaces, so 'Other|*.b;*.c' becomes 'Other (*.b *.c)'.
QString QtFileFilter(const QString& filter) {
    const QStringList parts = filter.split('|');
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(';', ' ');
        out << (parts[i].contains(patterns) ? parts[i] : parts[i] + " (" + patterns + ")");
    }
    return out.join(";;");
}

int QtDialogService::Message(const MessageRequest& request) {
    QMessageBox box(ToQt(request.icon), request.title, request.text, QMessageBox::NoButton,
                    QApplication::activeWindow());
    // Walks the single-bit values from 1 up to Ignore, so a button is offered only when its bit
    // lies in that range.
    for (int bit = 1; bit <= DialogButton::Ignore; bit <<= 1) {
        if (request.buttons & bit)
            box.addButton(ToQt(bit));
    }
    box.setDefaultButton(ToQt(request.defaultButton));
    const int result = box.exec();
    for (int bit = 1; bit <= DialogButton::Ignore; bit <<= 1) {
        if (result == ToQt(bit))
            return bit;
    }
    // Reached when the result matches no button bit: Cancel is the answer if it was offered, else
    // the default button.
    return (request.buttons & DialogButton::Cancel) ? DialogButton::Cancel : request.defaultButton;
}

std::optional<QString> QtDialogService::QueryText(const TextQueryRequest& request) {
    bool ok = false;
    const QString text = QInputDialog::getText(QApplication::activeWindow(), request.title, request.prompt,
                                               request.password ? QLineEdit::Password : QLineEdit::Normal,
                                               request.initial, &ok);
    // No value means cancelled, which keeps it apart from an empty text the user accepted.
    if (!ok)
        return std::nullopt;
    return text;
}

QString QtDialogService::OpenFile(const FileDialogRequest& request) {
    // A pattern such as '*.hex' names no file to start at, so the dialog opens in the folder; a
    // real name is used alone, without the folder put before it.
    const QString start =
        request.fileName.contains('*') || request.fileName.isEmpty() ? request.folder : request.fileName;
    return QFileDialog::getOpenFileName(QApplication::activeWindow(), request.title, start,
                                        QtFileFilter(request.filter));
}

QString QtDialogService::SaveFile(const FileDialogRequest& request) {
    const QString start =
        request.fileName.contains('*') || request.fileName.isEmpty() ? request.folder : request.fileName;
    // Overwriting is asked by the program itself ("File Exist, Overwrite It?"), not by the dialog.
    const QString path = QFileDialog::getSaveFileName(QApplication::activeWindow(), request.title, start,
                                                      QtFileFilter(request.filter), nullptr,
                                                      QFileDialog::DontConfirmOverwrite);
    return WithDefaultExtension(path, request.defaultExtension);
}
