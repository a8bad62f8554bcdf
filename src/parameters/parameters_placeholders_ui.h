#pragma once

// The production page and its log are in the program now; callers that still include this header
// reach them through it.
#include "parameters/production_page_ui.h"
