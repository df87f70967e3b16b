#include "input/Gamepad.h"

#include "input/GamepadSystem.h"
#include "platform/Shell.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <linux/input.h>
#include <vector>

// evdev key codes 256 to 767 are the buttons; absolute axis codes 0 to 63 the axes.
enum : int32_t {
    GAMEPAD_FIRST_BUTTON_CODE = 256,
    GAMEPAD_BUTTON_CODE_COUNT = 512,
    GAMEPAD_AXIS_CODE_COUNT = 64,
};

struct GamepadPlatformData {
    ShellThread readerThread = 0;
    bool readerThreadJoinable = false; // started and not joined yet
    int32_t fileDescriptor = -1;
    std::string devicePath;
    int32_t buttonIndexByCode[GAMEPAD_BUTTON_CODE_COUNT];
    int32_t axisIndexByCode[GAMEPAD_AXIS_CODE_COUNT];
    struct input_absinfo axisRanges[GAMEPAD_AXIS_CODE_COUNT];
    std::atomic<bool> stopRequested{false};
};

GamepadDevice::GamepadDevice() = default;
GamepadDevice::~GamepadDevice() = default;

namespace {

enum GamepadEventType : int32_t {
    GAMEPAD_EVENT_DEVICE_ATTACHED = 0,
    GAMEPAD_EVENT_DEVICE_REMOVED = 1,
    GAMEPAD_EVENT_BUTTON_DOWN = 2,
    GAMEPAD_EVENT_BUTTON_UP = 3,
    GAMEPAD_EVENT_AXIS_MOVED = 4,
};

struct GamepadQueuedEvent {
    uint32_t deviceID = 0;
    int32_t eventType = 0;
    GamepadDevice* device = nullptr;
    // A removal carries the record itself: it left the device list when its thread ended and is freed
    // once the removal has been delivered.
    std::unique_ptr<GamepadDevice> removedDevice;
    double timestamp = 0.0;
    uint32_t index = 0; // button or axis index
    float value = 0.0f;
    float lastValue = 0.0f;
    bool down = false;
};

// How long a reading thread waits for input before it looks at its stop request again.
constexpr int READER_POLL_MILLISECONDS = 50;

GamepadSystem* gamepadSystem = nullptr; // null: the real system

ShellMutex devicesMutex = nullptr;
std::vector<std::unique_ptr<GamepadDevice>> devices; // guarded by devicesMutex

ShellMutex eventQueueMutex = nullptr;
std::vector<GamepadQueuedEvent> eventQueue; // guarded by eventQueueMutex; its size is the event count

uint32_t nextDeviceID = 0;
time_t lastInputStatTime = 0;
bool inited = false;
bool inProcessEvents = false;
bool inDetectDevices = false;

GamepadDeviceCallback Gamepad_deviceAttachCallback = nullptr;
void* Gamepad_deviceAttachContext = nullptr;
GamepadDeviceCallback Gamepad_deviceRemoveCallback = nullptr;
void* Gamepad_deviceRemoveContext = nullptr;
GamepadButtonCallback Gamepad_buttonDownCallback = nullptr;
void* Gamepad_buttonDownContext = nullptr;
GamepadButtonCallback Gamepad_buttonUpCallback = nullptr;
void* Gamepad_buttonUpContext = nullptr;
GamepadAxisCallback Gamepad_axisMoveCallback = nullptr;
void* Gamepad_axisMoveContext = nullptr;

// Holds one of the layer's recursive mutexes for its own lifetime.
struct GamepadLock {
    ShellMutex mutex;
    explicit GamepadLock(ShellMutex mutex) : mutex(mutex) { Shell_lockMutex(mutex); }
    ~GamepadLock() { Shell_unlockMutex(mutex); }
    GamepadLock(const GamepadLock&) = delete;
    GamepadLock& operator=(const GamepadLock&) = delete;
};

GamepadSystem& currentSystem() {
    return gamepadSystem != nullptr ? *gamepadSystem : GamepadSystem_real();
}

void queueEvent(GamepadQueuedEvent&& event) {
    GamepadLock lock(eventQueueMutex);
    eventQueue.push_back(std::move(event));
}

// Ends the device's thread (which has queued its removal, or been asked to stop) and closes its file.
void freeDevice(std::unique_ptr<GamepadDevice> device) {
    if (device == nullptr) {
        return;
    }
    GamepadPlatformData& platform = *device->platform;
    if (platform.readerThreadJoinable) {
        Shell_joinThread(platform.readerThread);
        platform.readerThreadJoinable = false;
    }
    if (platform.fileDescriptor >= 0) {
        currentSystem().closeFile(platform.fileDescriptor);
        platform.fileDescriptor = -1;
    }
}

// Takes the device out of the list; null when it is no longer there.
std::unique_ptr<GamepadDevice> removeFromDevices(const GamepadDevice* device) {
    GamepadLock lock(devicesMutex);
    for (auto iterator = devices.begin(); iterator != devices.end(); ++iterator) {
        if (iterator->get() == device) {
            std::unique_ptr<GamepadDevice> removed = std::move(*iterator);
            devices.erase(iterator);
            return removed;
        }
    }
    return nullptr;
}

float axisValueFromRaw(int32_t raw, const struct input_absinfo& range) {
    // The differences are taken in 64 bits so that extreme ranges cannot overflow.
    float offset = static_cast<float>(static_cast<int64_t>(raw) - range.minimum);
    float span = static_cast<float>(static_cast<int64_t>(range.maximum) - range.minimum);
    float value = offset / span * 2.0f - 1.0f;
    // Devices do report values outside their declared range; the axis stays within -1 to 1.
    return std::clamp(value, -1.0f, 1.0f);
}

void handleInputEvent(GamepadDevice* device, const struct input_event& event) {
    GamepadPlatformData& platform = *device->platform;
    double timestamp =
        static_cast<double>(event.input_event_sec) + static_cast<double>(event.input_event_usec) * 0.000001;
    if (event.type == EV_ABS && event.code < GAMEPAD_AXIS_CODE_COUNT) {
        int32_t axisIndex = platform.axisIndexByCode[event.code];
        if (axisIndex < 0) {
            return;
        }
        GamepadQueuedEvent queued;
        queued.deviceID = device->id;
        queued.eventType = GAMEPAD_EVENT_AXIS_MOVED;
        queued.device = device;
        queued.timestamp = timestamp;
        queued.index = static_cast<uint32_t>(axisIndex);
        queued.value = axisValueFromRaw(event.value, platform.axisRanges[event.code]);
        queued.lastValue = device->axisValues[axisIndex].load(std::memory_order_relaxed);
        float value = queued.value;
        queueEvent(std::move(queued));
        device->axisValues[axisIndex].store(value, std::memory_order_relaxed);
    } else if (event.type == EV_KEY && event.code >= GAMEPAD_FIRST_BUTTON_CODE &&
               event.code < GAMEPAD_FIRST_BUTTON_CODE + GAMEPAD_BUTTON_CODE_COUNT) {
        int32_t buttonIndex = platform.buttonIndexByCode[event.code - GAMEPAD_FIRST_BUTTON_CODE];
        if (buttonIndex < 0) {
            return;
        }
        // Auto-repeat (value 2) counts as another press.
        bool down = event.value != 0;
        GamepadQueuedEvent queued;
        queued.deviceID = device->id;
        queued.eventType = down ? GAMEPAD_EVENT_BUTTON_DOWN : GAMEPAD_EVENT_BUTTON_UP;
        queued.device = device;
        queued.timestamp = timestamp;
        queued.index = static_cast<uint32_t>(buttonIndex);
        queued.down = down;
        queueEvent(std::move(queued));
        device->buttonsDown[buttonIndex].store(down, std::memory_order_relaxed);
    }
}

int readDevice(void* context) {
    GamepadDevice* device = static_cast<GamepadDevice*>(context);
    GamepadPlatformData& platform = *device->platform;
    GamepadSystem& system = currentSystem();
    struct input_event event;
    while (!platform.stopRequested.load(std::memory_order_acquire)) {
        int ready = system.pollFile(platform.fileDescriptor, READER_POLL_MILLISECONDS);
        if (ready < 0 && errno != EINTR) {
            break;
        }
        if (ready <= 0) {
            continue;
        }
        ssize_t length = system.readFile(platform.fileDescriptor, &event, sizeof(event));
        if (length < 0 && (errno == EAGAIN || errno == EINTR)) {
            continue;
        }
        // End of file, a failure, or a record cut short: the device is gone or no longer trustworthy.
        if (length != static_cast<ssize_t>(sizeof(event))) {
            break;
        }
        handleInputEvent(device, event);
    }

    // The device leaves the list before its removal is queued: once the removal is in the queue the
    // main thread may deliver it and free the record at any moment. Neither lock is held while taking
    // the other, so delivery (which holds the queue lock while callbacks query the device list) cannot
    // deadlock with an ending thread.
    std::unique_ptr<GamepadDevice> removed = removeFromDevices(device);
    GamepadQueuedEvent queued;
    queued.deviceID = device->id;
    queued.eventType = GAMEPAD_EVENT_DEVICE_REMOVED;
    queued.device = device;
    queued.removedDevice = std::move(removed);
    queueEvent(std::move(queued));
    return 0;
}

bool isEventDeviceName(const char* name) {
    if (std::strncmp(name, "event", 5) != 0 || name[5] == '\0') {
        return false;
    }
    for (const char* character = name + 5; *character != '\0'; character++) {
        if (*character < '0' || *character > '9') {
            return false;
        }
    }
    return true;
}

constexpr size_t BITS_PER_LONG = sizeof(unsigned long) * CHAR_BIT;

constexpr size_t longsForBits(size_t bitCount) {
    return (bitCount + BITS_PER_LONG - 1) / BITS_PER_LONG;
}

bool testBit(const unsigned long* bits, size_t bit) {
    return (bits[bit / BITS_PER_LONG] >> (bit % BITS_PER_LONG)) & 1UL;
}

bool isKnownDevicePath(const std::string& path) {
    for (const std::unique_ptr<GamepadDevice>& device : devices) {
        if (device->platform->devicePath == path) {
            return true;
        }
    }
    return false;
}

// Opens the file and, when it is a gamepad, adds it to the device list, reports it and starts reading
// it. Called with devicesMutex held.
void examineDevice(GamepadSystem& system, const std::string& path) {
    // Close-on-exec keeps the device out of child processes; non-blocking reads let the reading thread
    // wait in poll, where it also notices a stop request.
    int fileDescriptor = system.openFile(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fileDescriptor < 0) {
        return;
    }
    unsigned long eventBits[longsForBits(EV_MAX + 1)] = {};
    unsigned long keyBits[longsForBits(KEY_MAX + 1)] = {};
    unsigned long absoluteBits[longsForBits(ABS_MAX + 1)] = {};
    bool isGamepad =
        system.ioctlFile(fileDescriptor, EVIOCGBIT(0, sizeof(eventBits)), eventBits) >= 0 &&
        system.ioctlFile(fileDescriptor, EVIOCGBIT(EV_KEY, sizeof(keyBits)), keyBits) >= 0 &&
        system.ioctlFile(fileDescriptor, EVIOCGBIT(EV_ABS, sizeof(absoluteBits)), absoluteBits) >= 0 &&
        testBit(eventBits, EV_KEY) && testBit(eventBits, EV_ABS) && testBit(absoluteBits, ABS_X) &&
        testBit(absoluteBits, ABS_Y) &&
        (testBit(keyBits, BTN_TRIGGER) || testBit(keyBits, BTN_GAMEPAD) || testBit(keyBits, BTN_1));
    if (!isGamepad) {
        system.closeFile(fileDescriptor);
        return;
    }

    std::unique_ptr<GamepadDevice> created = std::make_unique<GamepadDevice>();
    GamepadDevice* device = created.get();
    device->id = nextDeviceID++;
    device->platform = std::make_unique<GamepadPlatformData>();
    GamepadPlatformData& platform = *device->platform;
    platform.fileDescriptor = fileDescriptor;
    platform.devicePath = path;
    std::fill(std::begin(platform.buttonIndexByCode), std::end(platform.buttonIndexByCode), -1);
    std::fill(std::begin(platform.axisIndexByCode), std::end(platform.axisIndexByCode), -1);
    std::memset(platform.axisRanges, 0, sizeof(platform.axisRanges));

    char name[128] = {};
    int nameLength = system.ioctlFile(fileDescriptor, EVIOCGNAME(sizeof(name)), name);
    name[sizeof(name) - 1] = '\0'; // a name that fills the buffer arrives without its terminator
    device->name = (nameLength > 0 && name[0] != '\0') ? std::string(name) : path;

    struct input_id identifiers = {};
    if (system.ioctlFile(fileDescriptor, EVIOCGID, &identifiers) >= 0) {
        device->vendorID = identifiers.vendor;
        device->productID = identifiers.product;
    }

    for (int32_t code = 0; code < GAMEPAD_AXIS_CODE_COUNT; code++) {
        if (!testBit(absoluteBits, static_cast<size_t>(code))) {
            continue;
        }
        struct input_absinfo& range = platform.axisRanges[code];
        if (system.ioctlFile(fileDescriptor, EVIOCGABS(code), &range) >= 0 &&
            range.minimum != range.maximum) {
            platform.axisIndexByCode[code] = static_cast<int32_t>(device->axisCount++);
        }
    }
    for (int32_t code = 0; code < GAMEPAD_BUTTON_CODE_COUNT; code++) {
        if (testBit(keyBits, static_cast<size_t>(GAMEPAD_FIRST_BUTTON_CODE + code))) {
            platform.buttonIndexByCode[code] = static_cast<int32_t>(device->buttonCount++);
        }
    }
    device->axisValues = std::make_unique<std::atomic<float>[]>(device->axisCount);
    device->buttonsDown = std::make_unique<std::atomic<bool>[]>(device->buttonCount);
    for (uint32_t index = 0; index < device->axisCount; index++) {
        device->axisValues[index].store(0.0f, std::memory_order_relaxed);
    }
    for (uint32_t index = 0; index < device->buttonCount; index++) {
        device->buttonsDown[index].store(false, std::memory_order_relaxed);
    }

    devices.push_back(std::move(created));
    if (Gamepad_deviceAttachCallback != nullptr) {
        Gamepad_deviceAttachCallback(device, Gamepad_deviceAttachContext);
    }
    platform.readerThread = Shell_createThread(readDevice, device);
    platform.readerThreadJoinable = platform.readerThread != 0;
    if (!platform.readerThreadJoinable) {
        // Without a reading thread the device would stay listed and silent forever: report it removed
        // right away, as if it had been unplugged.
        GamepadQueuedEvent queued;
        queued.deviceID = device->id;
        queued.eventType = GAMEPAD_EVENT_DEVICE_REMOVED;
        queued.device = device;
        queued.removedDevice = removeFromDevices(device);
        queueEvent(std::move(queued));
    }
}

} // namespace

void Gamepad_setSystem(GamepadSystem* system) {
    if (!inited) {
        gamepadSystem = system;
    }
}

void Gamepad_init() {
    if (inited) {
        return;
    }
    devicesMutex = Shell_createMutex();
    eventQueueMutex = Shell_createMutex();
    inited = true;
    // After a shutdown every device is new again, however long ago its file last changed.
    lastInputStatTime = 0;
    Gamepad_detectDevices();
}

void Gamepad_shutdown() {
    // From inside a callback the layer's own locks are held: a reading thread could never leave the
    // device list, and the queue being delivered would be freed under the delivery.
    if (!inited || inProcessEvents || inDetectDevices) {
        return;
    }
    // Each thread takes devicesMutex to leave the list as it ends, so it is not held while waiting.
    for (;;) {
        GamepadDevice* device = nullptr;
        {
            GamepadLock lock(devicesMutex);
            device = devices.empty() ? nullptr : devices.front().get();
            if (device != nullptr) {
                device->platform->stopRequested.store(true, std::memory_order_release);
            }
        }
        if (device == nullptr) {
            break;
        }
        // Once ended, the thread has moved its record into a queued removal, freed below.
        Shell_joinThread(device->platform->readerThread);
        device->platform->readerThreadJoinable = false;
    }

    Shell_disposeMutex(devicesMutex);
    Shell_disposeMutex(eventQueueMutex);
    devicesMutex = nullptr;
    eventQueueMutex = nullptr;
    devices.clear();
    devices.shrink_to_fit();
    for (GamepadQueuedEvent& event : eventQueue) {
        freeDevice(std::move(event.removedDevice));
    }
    eventQueue.clear();
    eventQueue.shrink_to_fit();
    inited = false;
}

void Gamepad_detectDevices() {
    if (!inited) {
        return;
    }
    GamepadSystem& system = currentSystem();
    GamepadLock lock(devicesMutex);
    const bool outerScan = !inDetectDevices;
    inDetectDevices = true;
    time_t now = system.currentTime();
    void* directory = system.openDirectory("/dev/input");
    if (directory != nullptr) {
        while (const char* entryName = system.readDirectory(directory)) {
            if (!isEventDeviceName(entryName)) {
                continue;
            }
            std::string path = std::string("/dev/input/") + entryName;
            struct stat status;
            if (system.statFile(path.c_str(), &status) != 0) {
                continue;
            }
            // The later of the modification and status-change times: a device node often becomes
            // readable for the user (a permission change) only after the scan that saw it appear, and
            // that change touches only the status-change time.
            time_t changeTime = std::max(status.st_mtime, status.st_ctime);
            if (changeTime < lastInputStatTime || isKnownDevicePath(path)) {
                continue;
            }
            examineDevice(system, path);
        }
        system.closeDirectory(directory);
    }
    lastInputStatTime = now;
    if (outerScan) {
        inDetectDevices = false;
    }
}

void Gamepad_processEvents() {
    if (!inited || inProcessEvents) {
        return;
    }
    inProcessEvents = true;
    GamepadLock lock(eventQueueMutex);
    // The size is read again on every pass: a callback may queue further events (the lock is recursive),
    // and they are delivered in this same pass. Each entry is taken apart before its callback runs, since
    // queueing may move the queue's storage.
    for (size_t index = 0; index < eventQueue.size(); index++) {
        GamepadQueuedEvent& entry = eventQueue[index];
        GamepadDevice* device = entry.device;
        switch (entry.eventType) {
        case GAMEPAD_EVENT_DEVICE_ATTACHED:
            if (Gamepad_deviceAttachCallback != nullptr) {
                Gamepad_deviceAttachCallback(device, Gamepad_deviceAttachContext);
            }
            break;
        case GAMEPAD_EVENT_DEVICE_REMOVED: {
            std::unique_ptr<GamepadDevice> removed = std::move(entry.removedDevice);
            if (Gamepad_deviceRemoveCallback != nullptr) {
                Gamepad_deviceRemoveCallback(device, Gamepad_deviceRemoveContext);
            }
            freeDevice(std::move(removed));
            break;
        }
        case GAMEPAD_EVENT_BUTTON_DOWN:
        case GAMEPAD_EVENT_BUTTON_UP: {
            GamepadButtonCallback callback = entry.eventType == GAMEPAD_EVENT_BUTTON_DOWN
                                                 ? Gamepad_buttonDownCallback
                                                 : Gamepad_buttonUpCallback;
            void* context = entry.eventType == GAMEPAD_EVENT_BUTTON_DOWN ? Gamepad_buttonDownContext
                                                                         : Gamepad_buttonUpContext;
            if (callback != nullptr) {
                callback(device, entry.index, entry.timestamp, context);
            }
            break;
        }
        case GAMEPAD_EVENT_AXIS_MOVED:
            if (Gamepad_axisMoveCallback != nullptr) {
                Gamepad_axisMoveCallback(device, entry.index, entry.value, entry.lastValue, entry.timestamp,
                                         Gamepad_axisMoveContext);
            }
            break;
        default:
            break;
        }
    }
    eventQueue.clear();
    inProcessEvents = false;
}

unsigned int Gamepad_numDevices() {
    if (!inited) {
        return 0;
    }
    GamepadLock lock(devicesMutex);
    return static_cast<unsigned int>(devices.size());
}

GamepadDevice* Gamepad_deviceAtIndex(unsigned int deviceIndex) {
    if (!inited) {
        return nullptr;
    }
    GamepadLock lock(devicesMutex);
    return deviceIndex < devices.size() ? devices[deviceIndex].get() : nullptr;
}

void Gamepad_deviceAttachFunc(GamepadDeviceCallback callback, void* context) {
    Gamepad_deviceAttachCallback = callback;
    Gamepad_deviceAttachContext = context;
}

void Gamepad_deviceRemoveFunc(GamepadDeviceCallback callback, void* context) {
    Gamepad_deviceRemoveCallback = callback;
    Gamepad_deviceRemoveContext = context;
}

void Gamepad_buttonDownFunc(GamepadButtonCallback callback, void* context) {
    Gamepad_buttonDownCallback = callback;
    Gamepad_buttonDownContext = context;
}

void Gamepad_buttonUpFunc(GamepadButtonCallback callback, void* context) {
    Gamepad_buttonUpCallback = callback;
    Gamepad_buttonUpContext = context;
}

void Gamepad_axisMoveFunc(GamepadAxisCallback callback, void* context) {
    Gamepad_axisMoveCallback = callback;
    Gamepad_axisMoveContext = context;
}
