/*
 * Platform services built on GTK and POSIX: file dialogs, the monitor work area, the system beep,
 * the support folder, the browser launch, the ACPI battery reader and the program's end.
 * Shell_initGTK must run before the GTK services, because the gtkAvailable flag it sets decides
 * whether each of them uses GTK or falls back (no dialog, the X screen bounds, a beep that is only
 * counted). The battery reader parses the "key: value" text files of the first BAT folder it can
 * read. The two public battery queries both rescan the same files through Shell_readBattery.
 */
#include "platform/ShellInternal.h"

#include <gtk/gtk.h>

#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Written only by Shell_initGTK. Until that call it stays false, so every GTK service takes its
// fallback.
bool gtkAvailable = false;

const char* homeFolder() {
    const char* home = getenv("HOME");
    if (home && home[0] != '\0') {
        return home;
    }
    // Without HOME the account's home folder stands in, rather than a path at the file system root.
    const struct passwd* account = getpwuid(getuid());
    return account && account->pw_dir ? account->pw_dir : "";
}

// Copies at most maxLength - 1 bytes and always ends the copy with a terminator. For example, with
// maxLength 5 the path "/tmp/a" becomes "/tmp". With maxLength 0 nothing is written, not even the
// terminator.
void copyPath(const char* path, char* outFilePath, unsigned int maxLength) {
    if (maxLength == 0) {
        return;
    }
    size_t length = strlen(path);
    if (length >= maxLength) {
        length = maxLength - 1;
    }
    memcpy(outFilePath, path, length);
    outFilePath[length] = '\0';
}

// Runs the dialog modally and answers true only when the user accepts and GTK returns a local file
// name. A false answer leaves outFilePath as it was. Without GTK it answers false at once.
bool runFileDialog(GtkFileChooserAction action, const char* basePath, const char* baseName, char* outFilePath,
                   unsigned int maxLength) {
    if (!gtkAvailable) {
        return false;
    }
    GtkWidget* dialog = gtk_file_chooser_dialog_new(nullptr, nullptr, action, "Cancel", GTK_RESPONSE_CANCEL,
                                                    "Open", GTK_RESPONSE_ACCEPT, nullptr);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    if (action == GTK_FILE_CHOOSER_ACTION_SAVE) {
        // Asks before an existing file is replaced, so a save can never silently overwrite a file.
        gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    }
    if (basePath) {
        gtk_file_chooser_set_current_folder(chooser, basePath);
    }
    if (action == GTK_FILE_CHOOSER_ACTION_SAVE && baseName) {
        gtk_file_chooser_set_current_name(chooser, baseName);
    }
    // gtk_dialog_run blocks here in its own loop until the dialog is answered or closed.
    gint response = gtk_dialog_run(GTK_DIALOG(dialog));
    printf("%d\n", response);
    fflush(stdout);
    bool accepted = false;
    if (response == GTK_RESPONSE_ACCEPT) {
        char* fileName = gtk_file_chooser_get_filename(chooser);
        if (fileName) {
            copyPath(fileName, outFilePath, maxLength);
            g_free(fileName);
            accepted = true;
        }
    }
    // Destroying the dialog only queues its teardown. The loop below handles the pending GTK
    // events, so the dialog is gone from the screen before control returns to the game.
    gtk_widget_destroy(dialog);
    while (gtk_events_pending()) {
        gtk_main_iteration();
    }
    return accepted;
}

// A capacity of 0 means its line was missing or held no leading number. chargingState keeps -1
// unless a "charging state" line is seen.
struct BatteryFileValues {
    bool notPresent = false;
    unsigned int lastFullCapacity = 0;
    unsigned int remainingCapacity = 0;
    int chargingState = -1; // -1: no "charging state" line
};

// Lines of "key: value"; white space before the key and before the value is skipped, keys are cut to 23
// characters and values to 15.
void parseBatteryFile(const std::string& text, BatteryFileValues& values) {
    // Example: the line "  remaining capacity:   4200 mWh" gives the key "remaining capacity" and
    // the value "4200 mWh", which sscanf reads as 4200. A line without a colon, or whose first
    // non-blank character is the colon, is skipped.
    size_t position = 0;
    while (position < text.size()) {
        size_t end = text.find('\n', position);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string line = text.substr(position, end - position);
        // Moves past the newline. A last line without a newline sets position to size + 1, which
        // ends the loop.
        position = end + 1;
        size_t keyStart = line.find_first_not_of(" \t");
        size_t colon = line.find(':');
        if (keyStart == std::string::npos || colon == std::string::npos || colon < keyStart) {
            continue;
        }
        std::string key = line.substr(keyStart, colon - keyStart).substr(0, 23);
        size_t valueStart = line.find_first_not_of(" \t", colon + 1);
        std::string value = valueStart == std::string::npos ? "" : line.substr(valueStart).substr(0, 15);
        if (key == "present" && value == "no") {
            values.notPresent = true;
        } else if (key == "last full capacity") {
            // When the value does not start with a number, sscanf assigns nothing and the field
            // keeps its earlier value.
            sscanf(value.c_str(), "%u mWh", &values.lastFullCapacity);
        } else if (key == "remaining capacity") {
            sscanf(value.c_str(), "%u mWh", &values.remainingCapacity);
        } else if (key == "charging state") {
            if (value == "discharging") {
                values.chargingState = BATTERY_DISCHARGING;
            } else if (value == "charging") {
                values.chargingState = BATTERY_CHARGING;
            } else if (value == "charged") {
                values.chargingState = BATTERY_CHARGED;
            } else {
                // Any other text, including an empty value, counts as a state line of unknown
                // meaning.
                values.chargingState = BATTERY_UNKNOWN;
            }
        }
    }
}

// Reads the file in 4 KB pieces. The answer is false when the file cannot be opened (text is then
// left untouched) or when a read error stops the loop early.
bool readWholeFile(const std::string& path, std::string& text) {
    FILE* file = fopen(path.c_str(), "r");
    if (!file) {
        return false;
    }
    text.clear();
    char buffer[4096];
    size_t count;
    while ((count = fread(buffer, 1, sizeof buffer, file)) > 0) {
        text.append(buffer, count);
    }
    bool ok = !ferror(file);
    fclose(file);
    return ok;
}

} // namespace

void Shell_initGTK(int* argc, char*** argv) {
    gtkAvailable = gtk_init_check(argc, argv);
}

const char* Shell_getResourcePath() {
    return "Resources";
}

// Answers a static buffer, so each call overwrites the path of the one before. mkdir fails
// harmlessly when the folder already exists, and its result is not checked.
const char* Shell_getSupportPath(const char* subdirectory) {
    static char supportPath[4096];
    const char* home = homeFolder();
    // ".config" itself may be missing in a fresh home folder; the subfolder could not be made without it.
    snprintf(supportPath, sizeof supportPath, "%s/.config", home);
    mkdir(supportPath, 0777);
    if (subdirectory) {
        snprintf(supportPath, sizeof supportPath, "%s/.config/%s", home, subdirectory);
        mkdir(supportPath, 0777);
    }
    return supportPath;
}

// Double fork: the parent waits only for the short-lived intermediate child. The grandchild runs
// the browser, or reaches the same _exit when execl fails. When the first fork fails it returns
// -1, and nothing is waited for.
void Shell_openURL(const char* url) {
    pid_t child = fork();
    if (child == 0) {
        // The intermediate child ends at once and is reaped below, so no zombie is left behind while the
        // browser, adopted by init, runs on.
        if (fork() == 0) {
            execl("/usr/bin/x-www-browser", "x-www-browser", url, static_cast<char*>(nullptr));
        }
        _exit(0);
    }
    if (child > 0) {
        waitpid(child, nullptr, 0);
    }
}

// Any out pointer may be null and is then skipped. With GTK, displayIndex picks the GDK monitor
// and the answer is its work area. Without a monitor the whole display bounds come from
// Shell_getDisplayBounds.
void Shell_getSafeWindowRect(unsigned int displayIndex, int* outX, int* outY, unsigned int* outWidth,
                             unsigned int* outHeight) {
    GdkRectangle area{0, 0, 0, 0};
    GdkMonitor* monitor = nullptr;
    if (gtkAvailable) {
        GdkDisplay* display = gdk_display_get_default();
        monitor = display ? gdk_display_get_monitor(display, static_cast<int>(displayIndex)) : nullptr;
    }
    if (monitor) {
        gdk_monitor_get_workarea(monitor, &area);
    } else {
        // Without GTK the whole X screen is the best estimate.
        unsigned int width = 0;
        unsigned int height = 0;
        Shell_getDisplayBounds(displayIndex, &area.x, &area.y, &width, &height);
        area.width = static_cast<int>(width);
        area.height = static_cast<int>(height);
    }
    if (outX) {
        *outX = area.x;
    }
    if (outY) {
        *outY = area.y;
    }
    if (outWidth) {
        *outWidth = static_cast<unsigned int>(area.width);
    }
    if (outHeight) {
        *outHeight = static_cast<unsigned int>(area.height);
    }
}

// The open dialog takes no suggested name; only the save variant below passes one.
bool Shell_openFileDialog(const char* basePath, char* outFilePath, unsigned int maxLength) {
    return runFileDialog(GTK_FILE_CHOOSER_ACTION_OPEN, basePath, nullptr, outFilePath, maxLength);
}

bool Shell_saveFileDialog(const char* basePath, const char* baseName, char* outFilePath,
                          unsigned int maxLength) {
    return runFileDialog(GTK_FILE_CHOOSER_ACTION_SAVE, basePath, baseName, outFilePath, maxLength);
}

namespace {
unsigned int systemBeepCount = 0;
}

// The count grows even when no display can beep, so tests can see every request without a GTK
// display.
void Shell_systemBeep() {
    systemBeepCount++;
    GdkDisplay* display = gtkAvailable ? gdk_display_get_default() : nullptr;
    if (display) {
        gdk_display_beep(display);
    }
}

unsigned int Shell_systemBeepCount() {
    return systemBeepCount;
}

// First checks acpiRoot itself: when it is missing the answer is BATTERY_UNKNOWN, and when its
// battery folder is missing the answer is BATTERY_NONE. Only the first BAT folder whose info and
// state files both read decides the answer. *outLevel is -1 unless that folder reports a full
// capacity.
int Shell_readBattery(const char* acpiRoot, float* outLevel) {
    *outLevel = -1.0f;
    std::string root = acpiRoot;
    DIR* acpi = opendir(root.c_str());
    if (!acpi) {
        return BATTERY_UNKNOWN;
    }
    closedir(acpi);
    std::string batteryFolder = root + "/battery";
    DIR* batteries = opendir(batteryFolder.c_str());
    if (!batteries) {
        return BATTERY_NONE;
    }
    int state = BATTERY_UNKNOWN;
    bool found = false;
    while (const struct dirent* entry = readdir(batteries)) {
        unsigned int number;
        char rest;
        // Accepts only names that are exactly "BAT" and a number. "BAT0" converts 1 field, "BAT0x"
        // converts 2 through %c, and "BATX" converts 0, so only the first is read.
        if (sscanf(entry->d_name, "BAT%u%c", &number, &rest) != 1) {
            continue;
        }
        std::string prefix = batteryFolder + "/" + entry->d_name;
        std::string info;
        std::string stateText;
        if (!readWholeFile(prefix + "/info", info) || !readWholeFile(prefix + "/state", stateText)) {
            continue;
        }
        BatteryFileValues values;
        parseBatteryFile(info, values);
        unsigned int fullCapacity = values.lastFullCapacity;
        // A "present: no" in the info file ends the scan before the state file is even parsed.
        if (values.notPresent) {
            closedir(batteries);
            return BATTERY_NOT_PRESENT;
        }
        BatteryFileValues stateValues;
        parseBatteryFile(stateText, stateValues);
        if (stateValues.notPresent) {
            closedir(batteries);
            return BATTERY_NOT_PRESENT;
        }
        // A state file without a charging state line leaves the state at BATTERY_UNKNOWN while the
        // level is still computed.
        if (stateValues.chargingState >= 0) {
            state = stateValues.chargingState;
        }
        // Worked numbers: a full capacity of 5000 with 2500 remaining gives 0.5. With 5200
        // remaining the level is capped at 1.0. A full capacity of 0 gives -1 instead of dividing
        // by zero.
        if (fullCapacity == 0) {
            *outLevel = -1.0f;
        } else if (stateValues.remainingCapacity >= fullCapacity) {
            *outLevel = 1.0f;
        } else {
            *outLevel = static_cast<float>(stateValues.remainingCapacity) / static_cast<float>(fullCapacity);
        }
        found = true;
        break;
    }
    closedir(batteries);
    return found ? state : BATTERY_UNKNOWN;
}

// Rescans the ACPI files on each call and throws the level away.
int Shell_getBatteryState() {
    float level;
    return Shell_readBattery("/proc/acpi", &level);
}

// Rescans the ACPI files on each call; the answer is -1 whenever no battery level is known.
float Shell_getBatteryLevel() {
    float level;
    Shell_readBattery("/proc/acpi", &level);
    return level;
}

// _exit skips the stdio flush that exit would do, so every open output stream is flushed first and
// no buffered output is lost.
void Shell_endProgram(int status) {
    std::fflush(nullptr);
    _exit(status);
}
