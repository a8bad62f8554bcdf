#pragma once

struct MainFrame;

// Creates the main window's designed controls that the page layout and page switching arrange, each
// with its name and design geometry. A control that already exists (a page builder made it first)
// is left alone. The controls are inert here; their handlers belong to the pages that own them.
void BuildMainWindowDesign(const MainFrame& frame);
