/*
 * Builds and logs one-line verdicts: "Burn" passing with details "A5" and text "done" gives "Burn
 * PASS, A5: done"; empty details drop their comma.
 */
#include "base/operation_verdict.h"

#include "base/program_log.h"

QString VerdictLine(const QString& operation, bool pass, const QString& details, const QString& text) {
    return operation + (pass ? " PASS" : " FAIL") + (details.isEmpty() ? QString() : ", " + details) + ": " +
           text;
}

void LogVerdict(const QString& operation, bool pass, const QString& details, const QString& text) {
    LogLine(VerdictLine(operation, pass, details, text));
}
