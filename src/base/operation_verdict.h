#pragma once

#include "base/operation_edge.h"

#include <QString>

// The verdict of an operation that writes a chip for good (the OTP burns, the production burn, Write IC
// Info), as one log line: "<operation> PASS|FAIL[, <details>]: <text>". It is logged before any box tells
// it: a box that a signal closes is never read, and OTP cannot be written again to find out.
QString VerdictLine(const QString& operation, bool pass, const QString& details, const QString& text);
void LogVerdict(const QString& operation, bool pass, const QString& details, const QString& text);

// Runs the operation; an OperationError that ends it logs the FAIL verdict with the error's text before it
// goes on to the operation's edge, which shows its box.
template <class Operation> decltype(auto) LogVerdictOnError(const QString& operation, Operation&& run) {
    try {
        return run();
    } catch (const OperationError& e) {
        LogVerdict(operation, false, QString(), QString::fromStdString(e.what()));
        throw;
    }
}
