#pragma once

class TiStart;

// Builds and binds the controls of the tool pages (Register Access, Self Test, Flash Tool) on a new main
// window, gives the register page its two dialog forms and connects the pages' handlers.
void WireToolsForms(TiStart* window);
