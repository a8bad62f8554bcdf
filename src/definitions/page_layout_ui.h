#pragma once

// Arranges the main window's pages: part 1 page set-up after the pools were built or a DEF file was
// loaded, part 2 form geometry after a size change, part 3 the rows of the Speed Curve page. Any other
// part does nothing.
void LayoutPage(unsigned part);
