/*
 * Replaces the gamepad layer's system calls with an in-memory /dev/input folder. addDevice and
 * addEntry fill what openDirectory lists, statFile answers from a description's times, and
 * openFile copies the description into a numbered OpenFile, so later changes to the device do not
 * reach files already open. Scripted items land on the latest descriptor opened for an entry:
 * readFile hands them out one per call, while pollFile blocks on the shared condition variable
 * until an item or a vanish arrives. One mutex guards all state, and each change to a script or to
 * a file's poll, end or closed state notifies `changed`, which lets waitUntilRead see when a
 * reading thread has drained its script.
 */
#pragma once

#include "input/GamepadSystem.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <linux/input.h>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

// Evdev devices that exist only in memory, for driving the gamepad layer through GamepadSystem. Each
// device file answers the capability, name, identifier and axis range requests from its description and
// plays a scripted stream of input event records; a script may end in the device vanishing.
// Thread-safe: the layer's reading threads call in while the test thread scripts.
struct FakeDeviceDescription {
    // Answered by the bitmask request for type 0, the device's event types.
    std::vector<int> eventTypes{EV_SYN, EV_KEY, EV_ABS};
    // Answered by the EV_KEY bitmask request.
    std::vector<int> keyCodes{BTN_GAMEPAD};
    // The keys answer the EV_ABS bitmask request and the values the range request, in
    // input_absinfo order: value, minimum, maximum, fuzz, flat, resolution.
    std::map<int, input_absinfo> axes{{ABS_X, {0, -32768, 32767, 0, 0, 0}},
                                      {ABS_Y, {0, -32768, 32767, 0, 0, 0}}};
    // Still set in the EV_ABS bitmask, but their range request fails with EINVAL.
    std::set<int> axesFailingRangeRequest;
    const char* name = "Fake Pad"; // null: the name request fails
    // When false, EVIOCGID fails with ENOTTY.
    bool reportsIdentifiers = true;
    uint16_t vendor = 0x045e;
    uint16_t product = 0x028e;
    // Makes every bitmask request fail with EIO.
    bool capabilityRequestsFail = false;
    // Makes openFile fail with EACCES; the attempt is still counted by openCount.
    bool openFails = false;
    // Reported by statFile as st_mtime and st_ctime; the defaults lie before the fake clock's
    // start of 2000.
    time_t modificationTime = 1000;
    time_t statusChangeTime = 1000;
};

class FakeGamepadSystem final : public GamepadSystem {
  public:
    // Entries of "/dev/input" that are not device files of ours (names only; their status fails).
    void addEntry(const std::string& entryName) {
        std::lock_guard<std::mutex> lock(mutex);
        extraEntries.push_back(entryName);
    }

    // Adds the device file, or replaces its description (files already open keep theirs).
    void addDevice(const std::string& entryName, const FakeDeviceDescription& description) {
        std::lock_guard<std::mutex> lock(mutex);
        files[path(entryName)] = description;
    }

    // The device node disappears from the folder (open files keep their scripts).
    void removeDevice(const std::string& entryName) {
        std::lock_guard<std::mutex> lock(mutex);
        files.erase(path(entryName));
    }

    // While set, openDirectory fails with ENOENT.
    void setFolderMissing(bool missing) {
        std::lock_guard<std::mutex> lock(mutex);
        folderMissing = missing;
    }

    // Sets the value currentTime returns; it starts at 2000 and notifies no waiter.
    void setTime(time_t seconds) {
        std::lock_guard<std::mutex> lock(mutex);
        now = seconds;
    }

    // Script items for the most recently opened file of the device.
    void pushEvent(const std::string& entryName, uint16_t type, uint16_t code, int32_t value,
                   long seconds = 0, long microseconds = 0) {
        input_event event{};
        event.input_event_sec = seconds;
        event.input_event_usec = microseconds;
        event.type = type;
        event.code = code;
        event.value = value;
        pushItem(entryName, Item{Item::EVENT, event});
    }
    // The next read fails with ENODEV, and so does every read after it.
    void pushVanish(const std::string& entryName) { pushItem(entryName, Item{Item::VANISH, {}}); }
    // The next read answers only part of a record.
    void pushPartialRecord(const std::string& entryName) { pushItem(entryName, Item{Item::PARTIAL, {}}); }
    // The next read answers 0, end of file.
    void pushEndOfFile(const std::string& entryName) { pushItem(entryName, Item{Item::END_OF_FILE, {}}); }

    // Waits until the device's reading thread has taken every scripted item and handled it, that is
    // until it is waiting for input again (or has closed the file). False when that does not happen
    // within a generous limit, so that a broken layer fails the test instead of hanging it.
    bool waitUntilRead(const std::string& entryName) {
        std::unique_lock<std::mutex> lock(mutex);
        int fileDescriptor = latestDescriptor(entryName);
        if (fileDescriptor < 0) {
            return false;
        }
        // pollFile sets waitingInPoll and readFile clears it, so an empty script together with
        // waitingInPoll means the last read has returned and the thread is back in poll. The
        // predicate's value is returned on timeout, which gives false after 20 s.
        return changed.wait_for(lock, std::chrono::seconds(20), [&] {
            const OpenFile& file = openFiles.at(fileDescriptor);
            return file.closed || file.finished || (file.script.empty() && file.waitingInPoll);
        });
    }

    // Counts every openFile call for the path, failed ones included, because the increment comes
    // before the lookup.
    int openCount(const std::string& entryName) {
        std::lock_guard<std::mutex> lock(mutex);
        auto found = openCounts.find(path(entryName));
        return found == openCounts.end() ? 0 : found->second;
    }

    // Descriptors stay in openFiles once closed and are only flagged, so this counts the unflagged
    // ones.
    int openFileCount() {
        std::lock_guard<std::mutex> lock(mutex);
        int count = 0;
        for (const auto& [descriptor, file] : openFiles) {
            count += file.closed ? 0 : 1;
        }
        return count;
    }

    // Closes of unknown or already closed descriptors.
    int badCloseCount() {
        std::lock_guard<std::mutex> lock(mutex);
        return badCloses;
    }

    // Flags of the latest successful open; -1 when there was none.
    int requestedFlags(const std::string& entryName) {
        std::lock_guard<std::mutex> lock(mutex);
        int fileDescriptor = latestDescriptor(entryName);
        return fileDescriptor < 0 ? -1 : openFiles.at(fileDescriptor).flags;
    }

    // GamepadSystem

    void* openDirectory(const char* folder) override {
        std::lock_guard<std::mutex> lock(mutex);
        if (folderMissing || std::string(folder) != "/dev/input") {
            errno = ENOENT;
            return nullptr;
        }
        auto listing = std::make_unique<Listing>();
        listing->names = extraEntries;
        for (const auto& [filePath, description] : files) {
            // Strips the folder prefix, leaving the entry name; these follow the path order of the
            // map.
            listing->names.push_back(filePath.substr(std::strlen("/dev/input/")));
        }
        Listing* handle = listing.get();
        listings.push_back(std::move(listing));
        return handle;
    }

    // Returns the names in turn, then nullptr; each pointer stays valid while the listing lives.
    const char* readDirectory(void* directory) override {
        std::lock_guard<std::mutex> lock(mutex);
        Listing* listing = static_cast<Listing*>(directory);
        return listing->next < listing->names.size() ? listing->names[listing->next++].c_str() : nullptr;
    }

    // A handle that is not found is ignored.
    void closeDirectory(void* directory) override {
        std::lock_guard<std::mutex> lock(mutex);
        for (auto iterator = listings.begin(); iterator != listings.end(); ++iterator) {
            if (iterator->get() == directory) {
                listings.erase(iterator);
                return;
            }
        }
    }

    // Only device files are found, so extra entries fail here. The result is a character device,
    // mode 0660, with the description's two times and every other field zero.
    int statFile(const char* filePath, struct stat* status) override {
        std::lock_guard<std::mutex> lock(mutex);
        auto found = files.find(filePath);
        if (found == files.end()) {
            errno = ENOENT;
            return -1;
        }
        std::memset(status, 0, sizeof(*status));
        status->st_mode = S_IFCHR | 0660;
        status->st_mtime = found->second.modificationTime;
        status->st_ctime = found->second.statusChangeTime;
        return 0;
    }

    // The count is raised before the lookup, so failed opens are counted too. Descriptors start at
    // 100 and are never reused, and latestDescriptors is moved to the newest open, so pushed items
    // go to it.
    int openFile(const char* filePath, int flags) override {
        std::lock_guard<std::mutex> lock(mutex);
        openCounts[filePath]++;
        auto found = files.find(filePath);
        if (found == files.end() || found->second.openFails) {
            errno = found == files.end() ? ENOENT : EACCES;
            return -1;
        }
        int fileDescriptor = nextDescriptor++;
        OpenFile& file = openFiles[fileDescriptor];
        file.path = filePath;
        file.description = found->second;
        file.flags = flags;
        latestDescriptors[filePath] = fileDescriptor;
        return fileDescriptor;
    }

    // The request is decoded with the _IOC macros; only read requests of type 'E' are answered.
    int ioctlFile(int fileDescriptor, unsigned long request, void* argument) override {
        std::lock_guard<std::mutex> lock(mutex);
        auto found = openFiles.find(fileDescriptor);
        if (found == openFiles.end() || found->second.closed) {
            errno = EBADF;
            return -1;
        }
        const FakeDeviceDescription& description = found->second.description;
        const unsigned int number = _IOC_NR(request);
        const unsigned int size = _IOC_SIZE(request);
        if (_IOC_TYPE(request) != 'E' || _IOC_DIR(request) != _IOC_READ) {
            errno = EINVAL;
            return -1;
        }
        // Request numbers 0x20 plus an event type ask for that type's bitmask. Each code sets bit
        // code % 8 of byte code / 8, so BTN_GAMEPAD, 304, sets bit 0 of byte 38; codes beyond the
        // buffer are left out.
        if (number >= 0x20 && number < 0x40) { // EVIOCGBIT(type, size)
            if (description.capabilityRequestsFail) {
                errno = EIO;
                return -1;
            }
            std::vector<int> codes;
            switch (number - 0x20) {
            case 0:
                codes = description.eventTypes;
                break;
            case EV_KEY:
                codes = description.keyCodes;
                break;
            case EV_ABS:
                for (const auto& [code, range] : description.axes) {
                    codes.push_back(code);
                }
                break;
            // Other event types get an all-zero bitmask.
            default:
                break;
            }
            unsigned char* bytes = static_cast<unsigned char*>(argument);
            std::memset(bytes, 0, size);
            for (int code : codes) {
                if (static_cast<unsigned int>(code / 8) < size) {
                    bytes[code / 8] |= static_cast<unsigned char>(1u << (code % 8));
                }
            }
            return static_cast<int>(size);
        }
        // The macro is built with the request's own size, so this matches a name request of any
        // buffer length.
        if (request == EVIOCGNAME(size)) {
            if (description.name == nullptr) {
                errno = ENOENT;
                return -1;
            }
            // As the kernel does: the terminator is copied only when it fits.
            size_t length = std::min<size_t>(std::strlen(description.name) + 1, size);
            // With "Fake Pad" and a 4-byte buffer, 4 bytes are copied and there is no terminator.
            std::memcpy(argument, description.name, length);
            return static_cast<int>(length);
        }
        if (request == EVIOCGID) {
            if (!description.reportsIdentifiers) {
                errno = ENOTTY;
                return -1;
            }
            // The bus is USB and the version is 0x110; only vendor and product come from the
            // description.
            input_id identifiers{BUS_USB, description.vendor, description.product, 0x110};
            std::memcpy(argument, &identifiers, sizeof(identifiers));
            return 0;
        }
        // Request numbers 0x40 plus an axis code ask for that axis's range, here only with an
        // input_absinfo-sized buffer.
        if (number >= 0x40 && number < 0x80 && size == sizeof(input_absinfo)) { // EVIOCGABS(code)
            int code = static_cast<int>(number - 0x40);
            auto axis = description.axes.find(code);
            if (axis == description.axes.end() || description.axesFailingRangeRequest.count(code) != 0) {
                errno = EINVAL;
                return -1;
            }
            std::memcpy(argument, &axis->second, sizeof(input_absinfo));
            return 0;
        }
        // Any other request fails with EINVAL.
        errno = EINVAL;
        return -1;
    }

    ssize_t readFile(int fileDescriptor, void* buffer, size_t size) override {
        std::lock_guard<std::mutex> lock(mutex);
        auto found = openFiles.find(fileDescriptor);
        if (found == openFiles.end() || found->second.closed) {
            errno = EBADF;
            return -1;
        }
        OpenFile& file = found->second;
        // Clearing the flag and notifying keeps waitUntilRead from taking a thread that has just
        // left poll for an idle one.
        file.waitingInPoll = false;
        changed.notify_all();
        // Once vanished, this read and every later one fail with ENODEV.
        if (file.vanished) {
            errno = ENODEV;
            return -1;
        }
        // An empty script means no data yet, EAGAIN, as a non-blocking device would answer.
        if (file.script.empty()) {
            errno = EAGAIN;
            return -1;
        }
        Item item = file.script.front();
        file.script.pop_front();
        switch (item.kind) {
        case Item::EVENT:
            // A buffer smaller than one record cannot take the event.
            if (size < sizeof(input_event)) {
                errno = EINVAL;
                return -1;
            }
            std::memcpy(buffer, &item.event, sizeof(input_event));
            return sizeof(input_event);
        case Item::PARTIAL:
            // At most 10 bytes of an all-zero record, fewer than a whole input_event; finished
            // lets waitUntilRead return even when the thread does not poll again.
            std::memcpy(buffer, &item.event, std::min<size_t>(size, 10));
            file.finished = true;
            return static_cast<ssize_t>(std::min<size_t>(size, 10));
        case Item::END_OF_FILE:
            file.finished = true;
            return 0;
        // Setting vanished also makes pollFile report ready, so a thread blocked in poll wakes for
        // the failing read.
        case Item::VANISH:
        default:
            file.vanished = true;
            file.finished = true;
            errno = ENODEV;
            return -1;
        }
    }

    // Sets waitingInPoll and notifies before blocking, then waits up to the timeout for an item or
    // a vanish: 1 when one is there, 0 on timeout. The flag stays set until the next read.
    int pollFile(int fileDescriptor, int timeoutMilliseconds) override {
        std::unique_lock<std::mutex> lock(mutex);
        auto found = openFiles.find(fileDescriptor);
        if (found == openFiles.end() || found->second.closed) {
            errno = EBADF;
            return -1;
        }
        OpenFile& file = found->second;
        file.waitingInPoll = true;
        changed.notify_all();
        bool ready = changed.wait_for(lock, std::chrono::milliseconds(timeoutMilliseconds),
                                      [&] { return !file.script.empty() || file.vanished; });
        return ready ? 1 : 0;
    }

    // Closing only flags the file, so that a second close is counted in badCloses and
    // waitUntilRead and the counters still find the entry.
    int closeFile(int fileDescriptor) override {
        std::lock_guard<std::mutex> lock(mutex);
        auto found = openFiles.find(fileDescriptor);
        if (found == openFiles.end() || found->second.closed) {
            badCloses++;
            errno = EBADF;
            return -1;
        }
        found->second.closed = true;
        changed.notify_all();
        return 0;
    }

    time_t currentTime() override {
        std::lock_guard<std::mutex> lock(mutex);
        return now;
    }

  private:
    // The record is filled only for EVENT items; the other kinds carry an empty one.
    struct Item {
        enum Kind { EVENT, VANISH, PARTIAL, END_OF_FILE } kind;
        input_event event;
    };

    // The state of one successful open: its own copy of the description, the flags it asked for,
    // and its script.
    struct OpenFile {
        std::string path;
        FakeDeviceDescription description;
        int flags = 0;
        std::deque<Item> script;
        bool waitingInPoll = false;
        bool vanished = false;
        bool finished = false; // the script has ended the device
        bool closed = false;
    };

    // A listing's names and the position readDirectory has reached.
    struct Listing {
        std::vector<std::string> names;
        size_t next = 0;
    };

    static std::string path(const std::string& entryName) { return "/dev/input/" + entryName; }

    // Callers hold the mutex; -1 when the entry was never opened successfully.
    int latestDescriptor(const std::string& entryName) {
        auto found = latestDescriptors.find(path(entryName));
        return found == latestDescriptors.end() ? -1 : found->second;
    }

    // Takes the lock itself, so it is called without it.
    void pushItem(const std::string& entryName, const Item& item) {
        std::lock_guard<std::mutex> lock(mutex);
        int fileDescriptor = latestDescriptor(entryName);
        if (fileDescriptor >= 0) {
            openFiles.at(fileDescriptor).script.push_back(item);
            changed.notify_all();
        }
    }

    // Guards every field below; `changed` is notified whenever a script, a poll state, an end or a
    // close changes.
    std::mutex mutex;
    std::condition_variable changed;
    // Keyed by full path, as statFile and openFile receive it.
    std::map<std::string, FakeDeviceDescription> files;
    std::vector<std::string> extraEntries;
    std::map<int, OpenFile> openFiles;
    // Full path to the descriptor of its most recent successful open.
    std::map<std::string, int> latestDescriptors;
    std::map<std::string, int> openCounts;
    std::vector<std::unique_ptr<Listing>> listings;
    int nextDescriptor = 100;
    int badCloses = 0;
    bool folderMissing = false;
    time_t now = 2000;
};
