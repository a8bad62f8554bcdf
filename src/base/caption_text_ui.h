#pragma once

#include <QString>

class QObject;
class QTabWidget;

// Captions, wherever they come from (design tables, DEF files, language files, message text slots,
// register page files, waveform presets), read alike: an "&" before a letter or digit marks that
// character as the accelerator ("B&rennen" shows "Brennen" and takes Alt+R), "&&" shows one "&", and
// any other "&" (before a blank, punctuation or at the end) is shown as itself, so that "FG & PWM Pin
// Setting" keeps its "&" instead of underlining the blank after it.
QString CaptionShown(const QString& caption);
// The text for a control that takes shortcut marks (push, tool, check and radio buttons, group boxes,
// tabs, menu items, a label with a buddy): the caption's accelerator marks kept and every "&" the
// caption shows doubled, so that the control shows what CaptionShown reads.
QString MarkFreeText(const QString& caption);
// What such a control shows for its text: "&&" is one "&", a lone "&" marks and is not shown.
QString TextShownFor(const QString& markedText);
// Gives a control its caption: a button, check or radio box, group box or menu item its marked text;
// a label without a buddy, which marks nothing, the text the caption shows (with a buddy, its marked
// text); a window its title, unchanged (a title marks nothing). Tabs go through SetTabCaption.
void SetCaption(QObject* control, const QString& caption);
// The caption a control shows; empty for a control without one.
QString CaptionOf(const QObject* control);
// Whether the control shows what the caption shows.
bool ShowsCaption(const QObject* control, const QString& caption);
// A tab's caption: shown by the rule above and kept with the tab as it was given, since the marked
// text does not tell "& " from "&& ". TabCaption gives it back as given (a register page file saves
// it so), or, for a tab captioned otherwise, the text the tab shows.
void SetTabCaption(QTabWidget* tabs, int index, const QString& caption);
QString TabCaption(const QTabWidget* tabs, int index);
