// Opens the shell's GTK open-file dialog once and prints what it returned, for the end-to-end test that
// answers the dialog with xdotool. Usage: e2e_dialog_probe [start folder]
#include "platform/ShellInternal.h"

#include <cstdio>

int main(int argc, char** argv) {
    Shell_initGTK(&argc, &argv);
    char path[4096] = "";
    bool accepted = Shell_openFileDialog(argc > 1 ? argv[1] : nullptr, path, sizeof path);
    printf("accepted: %d\npath: %s\n", accepted ? 1 : 0, path);
    return 0;
}
