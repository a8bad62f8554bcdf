#include "parameters/write_ic_info.h"

Success WriteIcInfo(QString& resultText, bool) {
    resultText.clear();
    return Success::Failed;
}
