#pragma once

// Which of the main window's ten tabs the user can see. Hidden tabs keep their sheet and page index.
void ShowFlashTabOnly();
void ShowOtpTabOnly();
void ApplySheetFlags();
// Marks the active tab and gives the page's first group box the focus.
void HighlightActiveTab();
// The active tab's caption blue while the page control takes clicks; the other captions, and all of them
// while it is disabled (an operation runs), in the palette's colour, which greys with the control.
void ColourTabCaptions();
