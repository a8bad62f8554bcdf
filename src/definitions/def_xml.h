#pragma once

#include <QDomElement>
#include <QString>

#include <cstdint>

// Loads a model's DEF XML: with icFound 0 only the OTP page, with 1 every page. Returns 1 on success.
// A file that cannot be read or parsed, or a number text that does not convert, ends the load with 0
// and a log line; what was filled before stays.
uint8_t LoadDefXml(const QString& path, uint8_t icFound);
uint8_t LoadDefPage(const QDomElement& page, uint8_t icFound);

// Group parsers of the pages: 1 when every builder run for the group passed or no title matched.
uint8_t ParseOtpGroup(const QDomElement& group);
uint8_t ParseSpeedGroup(const QDomElement& group);
uint8_t ParsePwmGroup(const QDomElement& group);
uint8_t ParseMotionGroup(const QDomElement& group);
uint8_t ParseProtectionGroup(const QDomElement& group);
uint8_t ParseInitSettingGroup(const QDomElement& group);

uint8_t LoadOtpGroupFields(const QDomElement& group, int kind);
uint8_t LoadSpeedGroupFields(const QDomElement& group, int kind);
uint8_t LoadPwmGroupFields(const QDomElement& group, int kind);
uint8_t LoadMotionGroupFields(const QDomElement& group, int kind);
uint8_t LoadProtectionGroupFields(const QDomElement& group, int kind);
uint8_t LoadInitSettingGroupFields(const QDomElement& group, int kind);
