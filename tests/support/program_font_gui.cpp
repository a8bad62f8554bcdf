#include "app/program_entry_ui.h"

#include <QCoreApplication>

// Widget tests see the program's fonts: set when the application object starts, as the program does.
Q_COREAPP_STARTUP_FUNCTION(SetProgramFonts)
