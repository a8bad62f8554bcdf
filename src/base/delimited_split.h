#pragma once

#include <QString>
#include <QStringList>

// The one rule by which the program cuts a line into items at a delimiter: items also end at any
// character of code 0 to 32, blanks around a delimiter are skipped, a quoted item loses its quotes
// (a doubled quote inside stands for one), and a delimiter at the very end adds one empty item.
QStringList SplitDelimited(const QString& line, QChar delimiter);
