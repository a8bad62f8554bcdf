#pragma once

#include "base/status.h"

#include <QDomElement>
#include <QString>

#include <cstdint>

// Loads a model's DEF XML: with icFound 0 only the OTP page, with 1 every page. A file that cannot be
// read or parsed, or a number text that does not convert, ends the load Failed with a log line; what
// was filled before stays.
Success LoadDefXml(const QString& path, uint8_t icFound);
Success LoadDefPage(const QDomElement& page, uint8_t icFound);

// Group parsers of the pages: Done when every builder run for the group passed or no title matched.
Success ParseOtpGroup(const QDomElement& group);
Success ParseSpeedGroup(const QDomElement& group);
Success ParsePwmGroup(const QDomElement& group);
Success ParseMotionGroup(const QDomElement& group);
Success ParseProtectionGroup(const QDomElement& group);
Success ParseInitSettingGroup(const QDomElement& group);

Success LoadOtpGroupFields(const QDomElement& group, int kind);
Success LoadSpeedGroupFields(const QDomElement& group, int kind);
Success LoadPwmGroupFields(const QDomElement& group, int kind);
Success LoadMotionGroupFields(const QDomElement& group, int kind);
Success LoadProtectionGroupFields(const QDomElement& group, int kind);
Success LoadInitSettingGroupFields(const QDomElement& group, int kind);
