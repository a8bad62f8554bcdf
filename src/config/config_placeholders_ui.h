#pragma once

// Language services of the main window whose real bodies are not in the program yet.
void MakeUIDefaultLanguage();
