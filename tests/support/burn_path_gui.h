#pragma once

// A click on a named button of the main window, as a user clicks it.
void ClickMainButton(const char* name);

// The burn's source and target radios clicked on their round marks (the captions are short and a click
// past them misses); true when both are checked.
[[nodiscard]] bool ChooseBurnPath(const char* source, const char* target);
