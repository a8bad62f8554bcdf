#include "app/program_entry_ui.h"

int main(int argc, char** argv)
{
    return WinMain(argc, argv);
}
