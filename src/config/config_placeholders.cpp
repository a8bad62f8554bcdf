/*
 * Ignores the given path and returns 0 without loading a language.
 */
#include "config/config_placeholders.h"

uint8_t LoadLanguageXml(const QString&) {
    return 0;
}
