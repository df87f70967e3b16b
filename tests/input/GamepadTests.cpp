/*
 * Drives the gamepad layer through its system interface: each test fills a FakeGamepadSystem,
 * starts the layer, scripts input records and collects every callback as a Report. SetUp installs
 * the fake and the five callbacks with the fixture as context, and TearDown shuts the layer down,
 * clears them and checks that each device file was closed exactly once. Attach reports arrive
 * during the scan itself, while button, axis and removal reports come through
 * Gamepad_processEvents, so tests first wait on the fake for the reading threads and then deliver,
 * or poll with deliverUntil. Device ids in reports count from the first device seen.
 */
#include "input/FakeGamepadSystem.h"
#include "input/Gamepad.h"
#include "input/GamepadSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <functional>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Equality leaves out the timestamp and the thread, so expectations built with the helpers below
// match; the tests check those two fields separately.
struct Report {
    std::string kind; // "attach", "remove", "down", "up", "axis"
    uint32_t deviceID = 0;
    unsigned int index = 0;
    float value = 0.0f;
    float lastValue = 0.0f;
    double timestamp = 0.0;
    std::thread::id thread;

    bool operator==(const Report& other) const {
        return kind == other.kind && deviceID == other.deviceID && index == other.index &&
               value == other.value && lastValue == other.lastValue;
    }
};

// Prints reports in gtest failure messages.
std::ostream& operator<<(std::ostream& stream, const Report& report) {
    return stream << report.kind << "(device " << report.deviceID << ", index " << report.index << ", "
                  << report.value << ", last " << report.lastValue << ")";
}

// Helpers building expected reports with ids relative to the first device.
Report button(const char* kind, uint32_t deviceID, unsigned int index) {
    Report report;
    report.kind = kind;
    report.deviceID = deviceID;
    report.index = index;
    return report;
}

Report axis(uint32_t deviceID, unsigned int index, float value, float lastValue) {
    Report report;
    report.kind = "axis";
    report.deviceID = deviceID;
    report.index = index;
    report.value = value;
    report.lastValue = lastValue;
    return report;
}

Report device(const char* kind, uint32_t deviceID) {
    Report report;
    report.kind = kind;
    report.deviceID = deviceID;
    return report;
}

// Both times equal the fake's starting clock of 2000, so at the first scan the file counts as
// changed within the current second.
FakeDeviceDescription pad() {
    FakeDeviceDescription description;
    description.modificationTime = 2000;
    description.statusChangeTime = 2000;
    return description;
}

// The device file is a real pipe, read through the real system calls; the folder and the device's
// answers to the evdev requests come from the fake.
class PipeGamepadSystem final : public GamepadSystem {
  public:
    // Scripted items are not used here; records come from the pipe, while the fake supplies the
    // folder, the evdev answers and the open and close counts.
    explicit PipeGamepadSystem(FakeGamepadSystem& fakeSystem) : fake(fakeSystem) {}

    // Write end of the pipe from the latest open; the test writes records into it and closes it to
    // give the reader end of file.
    int writeEnd = -1;

    void* openDirectory(const char* path) override { return fake.openDirectory(path); }
    const char* readDirectory(void* directory) override { return fake.readDirectory(directory); }
    void closeDirectory(void* directory) override { fake.closeDirectory(directory); }
    int statFile(const char* path, struct stat* status) override { return fake.statFile(path, status); }
    time_t currentTime() override { return fake.currentTime(); }

    // The fake open comes first, so counts and the description behave as with the fake alone. Only
    // the non-blocking and close-on-exec bits of the flags go to pipe2, and the read end is what
    // the layer reads and polls.
    int openFile(const char* path, int flags) override {
        fakeDescriptor = fake.openFile(path, flags);
        int ends[2];
        if (fakeDescriptor < 0 || pipe2(ends, flags & (O_NONBLOCK | O_CLOEXEC)) != 0) {
            return -1;
        }
        readEnd = ends[0];
        writeEnd = ends[1];
        return readEnd;
    }
    // The descriptor given is the pipe's, so requests go to the fake's descriptor of the same
    // open.
    int ioctlFile(int, unsigned long request, void* argument) override {
        return fake.ioctlFile(fakeDescriptor, request, argument);
    }
    ssize_t readFile(int fileDescriptor, void* buffer, size_t size) override {
        return GamepadSystem_real().readFile(fileDescriptor, buffer, size);
    }
    int pollFile(int fileDescriptor, int timeoutMilliseconds) override {
        return GamepadSystem_real().pollFile(fileDescriptor, timeoutMilliseconds);
    }
    // Closes the fake's file too, so openFileCount and badCloseCount also cover pipe devices.
    int closeFile(int fileDescriptor) override {
        fake.closeFile(fakeDescriptor);
        return GamepadSystem_real().closeFile(fileDescriptor);
    }

  private:
    FakeGamepadSystem& fake;
    // Holds only the latest open, enough for the one-device test that uses this class.
    int fakeDescriptor = -1;
    int readEnd = -1;
};

class GamepadTest : public ::testing::Test {
  protected:
    FakeGamepadSystem fake;
    PipeGamepadSystem pipeSystem{fake};
    std::vector<Report> reports;
    std::vector<std::string> attachedNames;
    std::function<void()> onButtonDown; // runs inside the button-down callback
    std::function<void()> onAttach;     // runs inside the attach callback
    // Device ids are never reused while the process runs, so reports count them from the first device
    // this test sees.
    bool haveFirstID = false;
    uint32_t firstID = 0;

    // The fake is installed here; a test that reads through the pipe swaps in pipeSystem before
    // Gamepad_init. The callbacks are captureless lambdas, so they convert to plain function
    // pointers and reach the fixture through the context.
    void SetUp() override {
        Gamepad_setSystem(&fake);
        Gamepad_deviceAttachFunc(
            [](GamepadDevice* device, void* context) {
                GamepadTest* test = static_cast<GamepadTest*>(context);
                test->record(device, "attach", 0, 0.0f, 0.0f, 0.0);
                test->attachedNames.push_back(device->name);
                if (test->onAttach) {
                    test->onAttach();
                }
            },
            this);
        Gamepad_deviceRemoveFunc(
            [](GamepadDevice* device, void* context) {
                static_cast<GamepadTest*>(context)->record(device, "remove", 0, 0.0f, 0.0f, 0.0);
            },
            this);
        Gamepad_buttonDownFunc(
            [](GamepadDevice* device, unsigned int buttonID, double timestamp, void* context) {
                GamepadTest* test = static_cast<GamepadTest*>(context);
                test->record(device, "down", buttonID, 0.0f, 0.0f, timestamp);
                if (test->onButtonDown) {
                    test->onButtonDown();
                }
            },
            this);
        Gamepad_buttonUpFunc(
            [](GamepadDevice* device, unsigned int buttonID, double timestamp, void* context) {
                static_cast<GamepadTest*>(context)->record(device, "up", buttonID, 0.0f, 0.0f, timestamp);
            },
            this);
        Gamepad_axisMoveFunc(
            [](GamepadDevice* device, unsigned int axisID, float value, float lastValue, double timestamp,
               void* context) {
                static_cast<GamepadTest*>(context)->record(device, "axis", axisID, value, lastValue,
                                                           timestamp);
            },
            this);
    }

    // Shutdown comes before clearing the system and the callbacks, so the layer still closes its
    // files through the fake and the counts below cover them.
    void TearDown() override {
        Gamepad_shutdown();
        Gamepad_setSystem(nullptr);
        Gamepad_deviceAttachFunc(nullptr, nullptr);
        Gamepad_deviceRemoveFunc(nullptr, nullptr);
        Gamepad_buttonDownFunc(nullptr, nullptr);
        Gamepad_buttonUpFunc(nullptr, nullptr);
        Gamepad_axisMoveFunc(nullptr, nullptr);
        EXPECT_EQ(fake.openFileCount(), 0) << "device files left open";
        EXPECT_EQ(fake.badCloseCount(), 0) << "a device file was closed twice";
    }

    void record(GamepadDevice* gamepad, const char* kind, unsigned int index, float value, float lastValue,
                double timestamp) {
        // The first device to report fixes the base, so its id becomes 0 in every report.
        if (!haveFirstID) {
            firstID = gamepad->id;
            haveFirstID = true;
        }
        Report report;
        report.kind = kind;
        report.deviceID = gamepad->id - firstID;
        report.index = index;
        report.value = value;
        report.lastValue = lastValue;
        report.timestamp = timestamp;
        // Kept for the check that every callback runs on the test thread.
        report.thread = std::this_thread::get_id();
        reports.push_back(report);
    }

    // Delivers queued events until the condition holds; false if it never does (instead of hanging).
    bool deliverUntil(const std::function<bool()>& condition) {
        auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < limit) {
            Gamepad_processEvents();
            if (condition()) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    // The id is relative, as in the reports.
    bool deliverUntilRemoved(uint32_t deviceID) {
        return deliverUntil([&] {
            for (const Report& report : reports) {
                if (report.kind == "remove" && report.deviceID == deviceID) {
                    return true;
                }
            }
            return false;
        });
    }

    // Waits until the device's thread has queued everything scripted so far, then delivers it.
    void deliverAfterReading(const std::string& entryName) {
        // A failed assertion returns from this helper only, skipping the delivery.
        ASSERT_TRUE(fake.waitUntilRead(entryName));
        Gamepad_processEvents();
    }

    // Keeps the order of delivery.
    std::vector<Report> reportsOfKind(const std::string& kind) const {
        std::vector<Report> matching;
        for (const Report& report : reports) {
            if (report.kind == kind) {
                matching.push_back(report);
            }
        }
        return matching;
    }
};

// Each case changes a working pad in one respect and states whether the file is opened at all and
// whether it becomes a gamepad.
TEST_F(GamepadTest, DetectsOnlyEventDevicesThatAreGamepads) {
    struct Case {
        const char* entry;
        std::function<void(FakeDeviceDescription&)> change;
        bool examined; // the name is "event" and a number
        bool isGamepad;
    };
    auto same = [](FakeDeviceDescription&) {};
    const std::vector<Case> cases = {
        {"event0", same, true, true},
        {"event12", [](FakeDeviceDescription& d) { d.keyCodes = {BTN_1}; }, true, true},
        {"event13", [](FakeDeviceDescription& d) { d.keyCodes = {BTN_TRIGGER}; }, true, true},
        {"event3x", same, false, false},
        {"mouse0", same, false, false},
        {"event", same, false, false},
        {"event-1", same, false, false},
        {"event 4", same, false, false},
        {"event2",
         [](FakeDeviceDescription& d) {
             // A keyboard key and a mouse button, with no gamepad button.
             d.keyCodes = {KEY_A, BTN_LEFT};
         },
         true, false},
        {"event3", [](FakeDeviceDescription& d) { d.axes.erase(ABS_Y); }, true, false},
        {"event4",
         [](FakeDeviceDescription& d) {
             // No EV_ABS among the event types.
             d.eventTypes = {EV_SYN, EV_KEY};
         },
         true, false},
        {"event5", [](FakeDeviceDescription& d) { d.capabilityRequestsFail = true; }, true, false},
        {"event6", [](FakeDeviceDescription& d) { d.openFails = true; }, true, false},
    };
    std::vector<std::string> expectedNames;
    for (const Case& entry : cases) {
        FakeDeviceDescription description = pad();
        // Naming each device after its entry lets attachedNames show which cases attached.
        description.name = entry.entry;
        entry.change(description);
        fake.addDevice(entry.entry, description);
        if (entry.isGamepad) {
            expectedNames.push_back(entry.entry);
        }
    }
    // Listed by the folder, but its status fails, so the scan cannot take it for a device.
    fake.addEntry("js0");

    Gamepad_init();

    for (const Case& entry : cases) {
        // Files whose names match are opened exactly once, the others never.
        EXPECT_EQ(fake.openCount(entry.entry), entry.examined ? 1 : 0) << entry.entry;
    }
    // Only which devices attach is checked, not their order.
    std::sort(attachedNames.begin(), attachedNames.end());
    std::sort(expectedNames.begin(), expectedNames.end());
    EXPECT_EQ(attachedNames, expectedNames);
    EXPECT_EQ(Gamepad_numDevices(), expectedNames.size());
    // Files that are not gamepads are closed again straight away.
    EXPECT_EQ(fake.openFileCount(), static_cast<int>(expectedNames.size()));
}

// Checks how the device record is filled from the evdev answers and which codes get a button or
// axis index.
TEST_F(GamepadTest, DeviceRecordDescribesTheDevice) {
    FakeDeviceDescription description = pad();
    description.vendor = 0x054c;
    description.product = 0x05c4;
    // KEY_A is below 256 and not a button; the other four become buttons 0 to 3 in ascending code
    // order, so BTN_START is 2 and BTN_TRIGGER_HAPPY1 is 3.
    description.keyCodes = {KEY_A, BTN_SOUTH, BTN_EAST, BTN_START, BTN_TRIGGER_HAPPY1};
    description.axes = {
        {ABS_X, {0, -32768, 32767, 16, 128, 0}},
        {ABS_Y, {0, -32768, 32767, 16, 128, 0}},
        {ABS_Z, {0, 0, 0, 0, 0, 0}},    // minimum equals maximum: no axis
        {ABS_RX, {0, 0, 255, 0, 0, 0}}, // its range cannot be read: no axis
        {ABS_HAT0X, {0, -1, 1, 0, 0, 0}},
    };
    // ABS_RX stays in the bitmask, but its range request fails.
    description.axesFailingRangeRequest = {ABS_RX};
    fake.addDevice("event7", description);
    Gamepad_init();

    ASSERT_EQ(Gamepad_numDevices(), 1u);
    GamepadDevice* gamepad = Gamepad_deviceAtIndex(0);
    ASSERT_NE(gamepad, nullptr);
    // Equal because the attach callback recorded this device during Gamepad_init.
    EXPECT_EQ(gamepad->id, firstID);
    EXPECT_EQ(gamepad->name, "Fake Pad");
    EXPECT_EQ(gamepad->vendorID, 0x054cu);
    EXPECT_EQ(gamepad->productID, 0x05c4u);
    EXPECT_EQ(gamepad->axisCount, 3u);   // X, Y, and the hat that follows the two skipped axes
    EXPECT_EQ(gamepad->buttonCount, 4u); // key codes below 256 are not buttons
    EXPECT_EQ(Gamepad_deviceAtIndex(1), nullptr);
    // The file is expected to be opened read-only and close-on-exec.
    int flags = fake.requestedFlags("event7");
    EXPECT_EQ(flags & O_ACCMODE, O_RDONLY);
    EXPECT_NE(flags & O_CLOEXEC, 0);

    fake.pushEvent("event7", EV_ABS, ABS_HAT0X, 1);
    fake.pushEvent("event7", EV_ABS, ABS_Z, 5);  // no index: ignored
    fake.pushEvent("event7", EV_ABS, ABS_RX, 9); // no index: ignored
    fake.pushEvent("event7", EV_KEY, BTN_START, 1);
    fake.pushEvent("event7", EV_KEY, BTN_TRIGGER_HAPPY1, 1);
    fake.pushEvent("event7", EV_KEY, KEY_A, 1); // not a button code: ignored
    deliverAfterReading("event7");
    // The hat's raw 1 at the top of its range of -1 to 1 gives 1.0, on index 2.
    EXPECT_EQ(reportsOfKind("axis"), std::vector<Report>{axis(0, 2, 1.0f, 0.0f)});
    EXPECT_EQ(reportsOfKind("down"), (std::vector<Report>{button("down", 0, 2), button("down", 0, 3)}));
}

// A missing name or an empty one falls back to the device path, a long one is cut to 127
// characters, and identifiers read as 0 when EVIOCGID fails.
TEST_F(GamepadTest, NameAndIdentifiersFallBackWhenNotReported) {
    const std::string longName(200, 'n');
    struct Case {
        const char* entry;
        const char* name;
        bool reportsIdentifiers;
        std::string expectedName;
    };
    const std::vector<Case> cases = {
        {"event1", nullptr, false, "/dev/input/event1"},
        {"event2", "", true, "/dev/input/event2"},
        {"event3", longName.c_str(), true, std::string(127, 'n')},
    };
    for (const Case& entry : cases) {
        FakeDeviceDescription description = pad();
        description.name = entry.name;
        description.reportsIdentifiers = entry.reportsIdentifiers;
        fake.addDevice(entry.entry, description);
    }
    Gamepad_init();

    // The loop expects device indices to follow the listing order, event1 to event3.
    ASSERT_EQ(Gamepad_numDevices(), cases.size());
    for (unsigned int index = 0; index < cases.size(); index++) {
        GamepadDevice* gamepad = Gamepad_deviceAtIndex(index);
        EXPECT_EQ(gamepad->name, cases[index].expectedName);
        EXPECT_EQ(gamepad->vendorID, cases[index].reportsIdentifiers ? 0x045eu : 0u);
        EXPECT_EQ(gamepad->productID, cases[index].reportsIdentifiers ? 0x028eu : 0u);
    }
}

// Values are mapped from the range onto -1 to 1 and clamped: with 0 to 255, raw 128 gives 128 * 2
// / 255 - 1 = 1/255, 300 gives 1 and -5 gives -1.
TEST_F(GamepadTest, AxisValuesAreScaledToMinusOneToOne) {
    FakeDeviceDescription description = pad();
    description.axes[ABS_X] = {0, 0, 255, 0, 0, 0};
    // The full int32 range: maximum minus minimum is 4294967295, more than int32 can hold.
    description.axes[ABS_Y] = {0, -2147483647 - 1, 2147483647, 0, 0, 0};
    fake.addDevice("event0", description);
    Gamepad_init();

    for (int32_t raw : {0, 128, 255, 300, -5}) {
        fake.pushEvent("event0", EV_ABS, ABS_X, raw);
    }
    fake.pushEvent("event0", EV_ABS, ABS_Y, 2147483647);
    deliverAfterReading("event0");

    std::vector<Report> moves = reportsOfKind("axis");
    ASSERT_EQ(moves.size(), 6u);
    // The first report after attachment carries a previous value of 0, later ones the value before.
    const float expected[] = {-1.0f, 1.0f / 255.0f, 1.0f, 1.0f, -1.0f};
    float last = 0.0f;
    for (size_t index = 0; index < 5; index++) {
        EXPECT_EQ(moves[index].index, 0u);
        EXPECT_NEAR(moves[index].value, expected[index], 1e-6) << "report " << index;
        // Each previous value is the one reported before it, starting at 0.
        EXPECT_EQ(moves[index].lastValue, last);
        last = moves[index].value;
    }
    EXPECT_EQ(moves[5].index, 1u);
    EXPECT_EQ(moves[5].value, 1.0f); // the widest range does not overflow
    GamepadDevice* gamepad = Gamepad_deviceAtIndex(0);
    // The stored values are the latest ones: -1 from raw -5 on X, 1 on Y.
    EXPECT_EQ(gamepad->axisValues[0].load(), -1.0f);
    EXPECT_EQ(gamepad->axisValues[1].load(), 1.0f);
}

// Checks indices, event order, timestamps and delivery on the calling thread for a device with two
// buttons, BTN_SOUTH as 0 and BTN_EAST as 1.
TEST_F(GamepadTest, ButtonAndAxisEventsReachTheMainThreadInOrder) {
    FakeDeviceDescription description = pad();
    description.keyCodes = {BTN_SOUTH, BTN_EAST};
    description.axes[ABS_X] = {0, -100, 100, 0, 0, 0};
    fake.addDevice("event0", description);
    Gamepad_init();

    // 10 s and 500000 µs give the timestamp 10.5 checked below.
    fake.pushEvent("event0", EV_KEY, BTN_EAST, 1, 10, 500000);
    // A synchronisation record produces no report.
    fake.pushEvent("event0", EV_SYN, SYN_REPORT, 0);
    fake.pushEvent("event0", EV_ABS, ABS_X, 100, 11, 250000);
    fake.pushEvent("event0", EV_KEY, BTN_SOUTH, 1);
    fake.pushEvent("event0", EV_KEY, BTN_EAST, 0);
    fake.pushEvent("event0", EV_KEY, BTN_WEST, 1);  // not among the device's buttons
    fake.pushEvent("event0", EV_KEY, BTN_SOUTH, 2); // auto-repeat counts as another press
    // -100 at the bottom of the range -100 to 100 gives -1, with the previous value 1.
    fake.pushEvent("event0", EV_ABS, ABS_X, -100);
    deliverAfterReading("event0");

    const std::vector<Report> expected = {
        device("attach", 0), button("down", 0, 1), axis(0, 0, 1.0f, 0.0f),  button("down", 0, 0),
        button("up", 0, 1),  button("down", 0, 0), axis(0, 0, -1.0f, 1.0f),
    };
    EXPECT_EQ(reports, expected);
    ASSERT_EQ(reports.size(), expected.size());
    EXPECT_DOUBLE_EQ(reports[1].timestamp, 10.5);
    EXPECT_DOUBLE_EQ(reports[2].timestamp, 11.25);
    for (const Report& report : reports) {
        EXPECT_EQ(report.thread, std::this_thread::get_id()) << report;
    }
    GamepadDevice* gamepad = Gamepad_deviceAtIndex(0);
    // BTN_SOUTH was pressed and last repeated, BTN_EAST pressed and released.
    EXPECT_TRUE(gamepad->buttonsDown[0].load());
    EXPECT_FALSE(gamepad->buttonsDown[1].load());
}

// Events queued before the device vanished must be delivered before its removal.
TEST_F(GamepadTest, UnpluggingDeliversEarlierEventsFirstAndIdsAreNeverReused) {
    fake.addDevice("event0", pad());
    Gamepad_init();
    fake.pushEvent("event0", EV_KEY, BTN_GAMEPAD, 1);
    fake.pushEvent("event0", EV_ABS, ABS_X, 32767);
    fake.pushVanish("event0");
    // The node leaves the folder too, so no later scan finds it.
    fake.removeDevice("event0");

    ASSERT_TRUE(deliverUntilRemoved(0));
    const std::vector<Report> expected = {device("attach", 0), button("down", 0, 0), axis(0, 0, 1.0f, 0.0f),
                                          device("remove", 0)};
    EXPECT_EQ(reports, expected);
    EXPECT_EQ(Gamepad_numDevices(), 0u);
    EXPECT_EQ(fake.openFileCount(), 0);

    // Plugged in again (a new device node), and a second pad beside it: both get new ids.
    reports.clear();
    // Clock and modification time both advance to 2001, so the new node counts as changed since
    // the previous scan.
    fake.setTime(2001);
    FakeDeviceDescription again = pad();
    again.modificationTime = 2001;
    fake.addDevice("event0", again);
    fake.addDevice("event1", again);
    Gamepad_detectDevices();
    // New ids 1 and 2; id 0 is not given out again.
    EXPECT_EQ(reports, (std::vector<Report>{device("attach", 1), device("attach", 2)}));
    EXPECT_EQ(Gamepad_numDevices(), 2u);
}

// Each device presses a button, waits until its thread is back in poll, then ends in its own way;
// the press must still arrive before its removal.
TEST_F(GamepadTest, DeviceFailingMidReadIsRemovedCleanly) {
    // Ends of a device: failure while blocked in a read, a record cut short, end of file.
    const std::vector<std::function<void(FakeGamepadSystem&, const std::string&)>> endings = {
        [](FakeGamepadSystem& system, const std::string& entry) { system.pushVanish(entry); },
        [](FakeGamepadSystem& system, const std::string& entry) { system.pushPartialRecord(entry); },
        [](FakeGamepadSystem& system, const std::string& entry) { system.pushEndOfFile(entry); },
    };
    for (size_t index = 0; index < endings.size(); index++) {
        fake.addDevice("event" + std::to_string(index), pad());
    }
    Gamepad_init();
    ASSERT_EQ(Gamepad_numDevices(), endings.size());
    for (size_t index = 0; index < endings.size(); index++) {
        std::string entry = "event" + std::to_string(index);
        fake.pushEvent(entry, EV_KEY, BTN_GAMEPAD, 1);
        // Let the thread block waiting for more before the device goes away under it.
        ASSERT_TRUE(fake.waitUntilRead(entry));
        endings[index](fake, entry);
    }
    // Ids 0 to 2 follow the order of attachment at Gamepad_init.
    for (uint32_t id = 0; id < endings.size(); id++) {
        ASSERT_TRUE(deliverUntilRemoved(id)) << "device " << id;
    }
    EXPECT_EQ(reportsOfKind("down").size(), endings.size());
    EXPECT_EQ(reportsOfKind("remove").size(), endings.size());
    EXPECT_EQ(Gamepad_numDevices(), 0u);
    EXPECT_EQ(fake.openFileCount(), 0);
}

// With no remove, down or axis callback, only the attach and the release reach the test, yet the
// device must still go away.
TEST_F(GamepadTest, DisabledCallbacksStillFreeTheirEvents) {
    Gamepad_deviceRemoveFunc(nullptr, nullptr);
    Gamepad_buttonDownFunc(nullptr, nullptr);
    Gamepad_axisMoveFunc(nullptr, nullptr);
    fake.addDevice("event0", pad());
    Gamepad_init();
    fake.pushEvent("event0", EV_KEY, BTN_GAMEPAD, 1);
    fake.pushEvent("event0", EV_ABS, ABS_Y, 10);
    fake.pushEvent("event0", EV_KEY, BTN_GAMEPAD, 0);
    fake.pushVanish("event0");

    // There is no remove report to wait for, so the closed file shows that the removal was
    // handled.
    ASSERT_TRUE(deliverUntil([&] { return fake.openFileCount() == 0; }));
    EXPECT_EQ(reports, (std::vector<Report>{device("attach", 0), button("up", 0, 0)}));
    EXPECT_EQ(Gamepad_numDevices(), 0u);
}

TEST_F(GamepadTest, CallsFromInsideCallbacksDoNotDeliverOrShutDown) {
    fake.addDevice("event0", pad());
    int nestedCalls = 0;
    // Shutting down from inside the attach callback, during the scan, is expected to do nothing.
    onAttach = [&] {
        Gamepad_shutdown(); // would wait forever for threads that need the lock the scan holds
        nestedCalls++;
    };
    Gamepad_init();
    onButtonDown = [&] {
        size_t before = reports.size();
        // A delivery called from inside a delivery is expected to deliver nothing.
        Gamepad_processEvents();
        EXPECT_EQ(reports.size(), before) << "a nested delivery delivered events";
        Gamepad_shutdown();
        nestedCalls++;
    };
    fake.pushEvent("event0", EV_KEY, BTN_GAMEPAD, 1);
    fake.pushEvent("event0", EV_KEY, BTN_GAMEPAD, 1);
    deliverAfterReading("event0");
    // One call from the attach callback and one from each of the two presses.
    EXPECT_EQ(nestedCalls, 3);
    EXPECT_EQ(reportsOfKind("down").size(), 2u);
    // The device is still there, so none of the nested shutdowns ran.
    EXPECT_EQ(Gamepad_numDevices(), 1u);
}

// A file is looked at again only when its modification or status-change time is not earlier than
// the second of the previous scan.
TEST_F(GamepadTest, ScanReexaminesOnlyFilesChangedSinceThePreviousScan) {
    // A pad whose node the user may not open yet, as when the permissions are applied a moment after
    // the node appears.
    FakeDeviceDescription locked = pad();
    locked.openFails = true;
    fake.addDevice("event1", locked);
    fake.addDevice("event2", pad());
    Gamepad_init(); // time 2000
    EXPECT_EQ(fake.openCount("event1"), 1);
    EXPECT_EQ(Gamepad_numDevices(), 1u);

    fake.setTime(2001);
    Gamepad_detectDevices(); // changed in the second of the previous scan: looked at again
    EXPECT_EQ(fake.openCount("event1"), 2);
    fake.setTime(2002);
    Gamepad_detectDevices(); // unchanged since: passed over
    EXPECT_EQ(fake.openCount("event1"), 2);
    EXPECT_EQ(fake.openCount("event2"), 1); // a known device is never opened again

    FakeDeviceDescription unlocked = pad();
    // At 2003 the previous scan was at 2002, so this change time brings the file back for a third
    // open.
    unlocked.statusChangeTime = 2002; // a permission change touches only the status-change time
    fake.addDevice("event1", unlocked);
    fake.setTime(2003);
    Gamepad_detectDevices();
    EXPECT_EQ(fake.openCount("event1"), 3);
    EXPECT_EQ(Gamepad_numDevices(), 2u);
}

// A missing folder is no error: the layer finds nothing, and the next scan picks the devices up.
TEST_F(GamepadTest, MissingFolderFindsNothingUntilItAppears) {
    fake.setFolderMissing(true);
    fake.addDevice("event0", pad());
    Gamepad_init();
    EXPECT_EQ(Gamepad_numDevices(), 0u);
    EXPECT_EQ(Gamepad_deviceAtIndex(0), nullptr);
    fake.setFolderMissing(false);
    Gamepad_detectDevices();
    EXPECT_EQ(Gamepad_numDevices(), 1u);
}

// Scanning, delivering and shutting down before Gamepad_init touch no file and report nothing.
TEST_F(GamepadTest, NothingHappensBeforeInitialisation) {
    fake.addDevice("event0", pad());
    Gamepad_detectDevices();
    Gamepad_processEvents();
    Gamepad_shutdown();
    EXPECT_EQ(Gamepad_numDevices(), 0u);
    EXPECT_EQ(Gamepad_deviceAtIndex(0), nullptr);
    EXPECT_EQ(fake.openCount("event0"), 0);
    EXPECT_TRUE(reports.empty());
}

TEST_F(GamepadTest, ShutdownStopsEveryThreadAndTheLayerCanStartAgain) {
    fake.addDevice("event0", pad());
    fake.addDevice("event1", pad());
    fake.addDevice("event2", pad());
    Gamepad_init();
    fake.pushEvent("event0", EV_KEY, BTN_GAMEPAD, 1);
    fake.pushEvent("event1", EV_ABS, ABS_X, 5);
    // The removal is queued, but never delivered before the shutdown.
    fake.pushVanish("event2"); // its removal is still queued at shutdown
    ASSERT_TRUE(fake.waitUntilRead("event0"));
    ASSERT_TRUE(fake.waitUntilRead("event1"));
    ASSERT_TRUE(fake.waitUntilRead("event2"));
    // Taking the node away keeps event2 out of the scan after restart.
    fake.removeDevice("event2");
    fake.setTime(2001);
    Gamepad_detectDevices();
    // Drops the reports so far, so the checks below see only what shutdown and restart produce.
    reports.clear();

    Gamepad_shutdown();
    EXPECT_TRUE(reports.empty()) << "shutdown delivers nothing";
    EXPECT_EQ(fake.openFileCount(), 0);
    EXPECT_EQ(Gamepad_numDevices(), 0u);
    Gamepad_processEvents();
    EXPECT_TRUE(reports.empty());

    Gamepad_init();
    // Ids 0 to 2 were used before the shutdown, so the two devices found again get 3 and 4.
    EXPECT_EQ(reports, (std::vector<Report>{device("attach", 3), device("attach", 4)}));
}

// Three devices each get 300 presses and axis moves from another thread while this one delivers;
// each device's reports must keep their scripted order.
TEST_F(GamepadTest, ManyDevicesStreamingAtOnceKeepEachDevicesOrder) {
    const int deviceCount = 3;
    const int pressCount = 300;
    for (int index = 0; index < deviceCount; index++) {
        FakeDeviceDescription description = pad();
        description.keyCodes = {BTN_SOUTH, BTN_SOUTH + 1, BTN_SOUTH + 2, BTN_SOUTH + 3};
        fake.addDevice("event" + std::to_string(index), description);
    }
    // The devices are opened before the scripter starts, because items pushed for an entry with no
    // open file are dropped.
    Gamepad_init();
    std::thread scripter([&] {
        for (int press = 0; press < pressCount; press++) {
            for (int index = 0; index < deviceCount; index++) {
                std::string entry = "event" + std::to_string(index);
                fake.pushEvent(entry, EV_KEY, static_cast<uint16_t>(BTN_SOUTH + press % 4), 1);
                fake.pushEvent(entry, EV_ABS, ABS_X, press);
            }
        }
    });
    // Deliver while the threads are still queueing, and read the state they write.
    float observed = 0.0f;
    // Reads the stored axis values while the reading threads write them; `observed` only keeps the
    // loads from being dropped.
    bool complete = deliverUntil([&] {
        for (unsigned int index = 0; index < Gamepad_numDevices(); index++) {
            observed += Gamepad_deviceAtIndex(index)->axisValues[0].load();
        }
        return reportsOfKind("down").size() == static_cast<size_t>(deviceCount * pressCount) &&
               reportsOfKind("axis").size() == static_cast<size_t>(deviceCount * pressCount);
    });
    scripter.join();
    ASSERT_TRUE(complete);
    (void)observed;

    // The presses of each device cycle through buttons 0 to 3, and each axis report's previous
    // value is the one reported before it.
    for (uint32_t id = 0; id < deviceCount; id++) {
        std::vector<unsigned int> buttons;
        float lastValue = 0.0f;
        for (const Report& report : reports) {
            if (report.deviceID != id) {
                continue;
            }
            if (report.kind == "down") {
                buttons.push_back(report.index);
            } else if (report.kind == "axis") {
                EXPECT_EQ(report.lastValue, lastValue);
                lastValue = report.value;
            }
        }
        ASSERT_EQ(buttons.size(), static_cast<size_t>(pressCount));
        for (int press = 0; press < pressCount; press++) {
            ASSERT_EQ(buttons[press], static_cast<unsigned int>(press % 4)) << "device " << id;
        }
    }
}

// Real non-blocking reads from a pipe: records written in one piece arrive as separate events, and
// end of file removes the device.
TEST_F(GamepadTest, RealReadsDeliverRecordsUntilTheWriterGoesAway) {
    Gamepad_setSystem(&pipeSystem);
    fake.addDevice("event0", pad());
    Gamepad_init();
    ASSERT_EQ(Gamepad_numDevices(), 1u);

    input_event records[3] = {};
    records[0].type = EV_KEY;
    records[0].code = BTN_GAMEPAD;
    records[0].value = 1;
    records[1].type = EV_ABS;
    records[1].code = ABS_Y;
    // -32768 at the bottom of the default range gives -1 on axis index 1.
    records[1].value = -32768;
    records[2].type = EV_KEY;
    records[2].code = BTN_GAMEPAD;
    records[2].value = 0;
    ASSERT_EQ(write(pipeSystem.writeEnd, records, sizeof(records)), static_cast<ssize_t>(sizeof(records)));
    close(pipeSystem.writeEnd); // end of file for the reader

    ASSERT_TRUE(deliverUntilRemoved(0));
    EXPECT_EQ(reports,
              (std::vector<Report>{device("attach", 0), button("down", 0, 0), axis(0, 1, -1.0f, 0.0f),
                                   button("up", 0, 0), device("remove", 0)}));
    Gamepad_shutdown();
}

} // namespace
