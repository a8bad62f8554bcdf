/*
 * Turns an OperationError into a log line, an error box and a false result; exceptions of other
 * types reach the caller.
 */
#include "base/operation_edge.h"

#include "base/dialog_service.h"
#include "base/message_texts.h"
#include "base/program_log.h"

bool RunAtEdge(const std::function<void()>& operation) {
    QString error;
    try {
        operation();
        return true;
    } catch (const OperationError& e) {
        error = QString::fromStdString(e.what());
    }
    LogLine(error);
    ShowError(MessageTexts().error, error);
    return false;
}
