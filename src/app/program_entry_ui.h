#pragma once

// Program entry: the application, the eight forms, the message loop. Returns the process exit code.
int WinMain(int argc, char** argv);
