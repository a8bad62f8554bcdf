/*
 * Gives fixed failure results without reading its arguments: an empty path, 0 or Failed, with the
 * checksum text left unchanged.
 */
#include "parameters/burn_compare_pending_ui.h"

QString AskSettingFileToSave() {
    return QString();
}

uint8_t SaveSettingFile(const QString&, uint8_t) {
    return 0;
}

uint8_t ExportPatternHeader(const QString&, const StringGridModel&, uint8_t) {
    return 0;
}

Success WriteAdapterSetTable(const StringGridModel&, uint8_t, const QStringList&, const QString&, QString&) {
    return Success::Failed;
}
