/*
 * Four group parsers that ignore the element they are given and return 1.
 */
#include "definitions/def_xml.h"

uint8_t ParsePwmGroup(const QDomElement&) {
    return 1;
}

uint8_t ParseMotionGroup(const QDomElement&) {
    return 1;
}

uint8_t ParseProtectionGroup(const QDomElement&) {
    return 1;
}

uint8_t ParseInitSettingGroup(const QDomElement&) {
    return 1;
}
