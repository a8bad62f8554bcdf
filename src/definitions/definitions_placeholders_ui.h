#pragma once

// Page builders, layout and tab sets whose real bodies are not in the program yet.
void BuildControlPool(int poolIndex);
void LayoutPage(int part);
void ShowOtpTabOnly();
void ShowFlashTabOnly();
void HighlightActiveTab();
