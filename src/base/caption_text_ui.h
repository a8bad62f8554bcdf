#pragma once

#include <QString>

class QObject;
class QTabWidget;

// Captions read as they are given, wherever they come from (design tables, DEF files, language files,
// message text slots, page and preset files): "&&" is one "&", as the language files write it, and a
// lone "&" is shown as itself. No control of the program marks a shortcut letter, so "FG & PWM Pin
// Setting" never loses its "&" to an underlined blank.
QString CaptionShown(const QString& caption);
// The text for a control that takes shortcut marks (push, tool, check and radio buttons, group boxes,
// tabs, menu items), so that it shows the caption as CaptionShown reads it: every "&" doubled.
QString MarkFreeText(const QString& caption);
// The same for a name from the user's own files (register page captions, waveform preset aliases),
// which is shown exactly as the file has it, every "&" as itself, and written back as it was read.
QString LiteralMarkFreeText(const QString& text);
// What such a control shows for its text: "&&" is one "&", a lone "&" marks and is not shown.
QString TextShownFor(const QString& markedText);
// Gives a control its caption: a button, check or radio box, group box or menu item its mark-free
// text; a label, which marks nothing without a buddy, the caption as it reads (with a buddy, marked
// free); a window its title, unchanged (a title marks nothing). Tabs go through SetTabCaption.
void SetCaption(QObject* control, const QString& caption);
// The caption a control shows; empty for a control without one.
QString CaptionOf(const QObject* control);
// Whether the control shows the caption as it reads.
bool ShowsCaption(const QObject* control, const QString& caption);
// A tab's caption, set and read as it reads.
void SetTabCaption(QTabWidget* tabs, int index, const QString& caption);
QString TabCaption(const QTabWidget* tabs, int index);
