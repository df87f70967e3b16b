#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

struct GamepadSystem;
struct GamepadPlatformData; // the device file, its reading thread and the evdev code maps (Gamepad.cpp)

// A connected joystick or gamepad. The record lives from the scan that finds it until the main thread
// has delivered its removal (or until Gamepad_shutdown).
struct GamepadDevice {
    uint32_t id = 0;        // 0, 1, 2 ... in order of detection, never reused while the program runs
    std::string name;       // as the device reports it, or its path when it reports none
    uint32_t vendorID = 0;  // USB vendor, 0 when the device does not report it
    uint32_t productID = 0; // USB product, 0 when the device does not report it
    uint32_t axisCount = 0;
    uint32_t buttonCount = 0;
    // Written by the device's reading thread and read by any thread without a lock; each element is
    // written and read whole, so a reader sees either the old or the new value.
    std::unique_ptr<std::atomic<float>[]> axisValues; // last value of each axis, -1 to 1
    std::unique_ptr<std::atomic<bool>[]> buttonsDown; // last state of each button
    std::unique_ptr<GamepadPlatformData> platform;

    GamepadDevice();
    ~GamepadDevice();
    GamepadDevice(const GamepadDevice&) = delete;
    GamepadDevice& operator=(const GamepadDevice&) = delete;
};

using GamepadDeviceCallback = void (*)(GamepadDevice* device, void* context);
using GamepadButtonCallback = void (*)(GamepadDevice* device, unsigned int buttonID, double timestamp,
                                       void* context);
using GamepadAxisCallback = void (*)(GamepadDevice* device, unsigned int axisID, float value, float lastValue,
                                     double timestamp, void* context);

// First call only: prepares the locks and runs a first detection.
void Gamepad_init();
// Stops every reading thread and frees every device and queued event (queued events are not delivered).
// Does nothing when called from inside one of the layer's callbacks.
void Gamepad_shutdown();
// Looks for gamepads in "/dev/input" that are not known yet; calls the attach callback for each one
// found, on the calling thread.
void Gamepad_detectDevices();
// Delivers the queued removals, button and axis changes to the callbacks, on the calling thread, in the
// order in which they happened. A call from inside one of its own callbacks returns at once.
void Gamepad_processEvents();

unsigned int Gamepad_numDevices();
// The device at that index, or nullptr when the index is not below the count.
GamepadDevice* Gamepad_deviceAtIndex(unsigned int deviceIndex);

// Installing a callback replaces the previous one; nullptr disables that kind of report.
void Gamepad_deviceAttachFunc(GamepadDeviceCallback callback, void* context);
void Gamepad_deviceRemoveFunc(GamepadDeviceCallback callback, void* context);
void Gamepad_buttonDownFunc(GamepadButtonCallback callback, void* context);
void Gamepad_buttonUpFunc(GamepadButtonCallback callback, void* context);
void Gamepad_axisMoveFunc(GamepadAxisCallback callback, void* context);

// The operating-system calls the layer makes; nullptr restores the real system. Only takes effect while
// the layer is not initialised (before Gamepad_init or after Gamepad_shutdown).
void Gamepad_setSystem(GamepadSystem* system);
