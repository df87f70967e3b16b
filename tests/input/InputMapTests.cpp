/*
 * Exercises InputMap's binding, unbinding, query and serialization functions against one shared
 * fixture, the map built by defaultMap. Each test flattens a map with describe into ordered text
 * lines, so comparing two line lists checks both which bindings exist and their order. Where an
 * operation should remove only some bindings, the test subtracts the expected lines with without.
 * Serialization tests send maps through a data tree and through compact JSON. They pin the exact
 * saved layout and check that damaged or other-version input yields no map and leaves a given map
 * untouched.
 */
#include "input/InputMap.h"

#include "data/DataSerializationContext.h"
#include "data/JSONDeserializationContext.h"
#include "data/JSONSerializationContext.h"
#include "platform/KeyCodes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// describe prints these IDs in unpadded hex, so 0x045e/0x028e show up as "45e:28e" and
// 0x054c/0x05c4 as "54c:5c4" in the expected lines below.
constexpr uint32_t XBOX_VENDOR = 0x045e;
constexpr uint32_t XBOX_PRODUCT = 0x028e;
constexpr uint32_t DS4_VENDOR = 0x054c;
constexpr uint32_t DS4_PRODUCT = 0x05c4;

Atom atom(const char* name) {
    return Atom_fromString(name);
}

// The game's default bindings, made in the game's order.
InputMap defaultMap() {
    InputMap map;
    // "up" and "action" share KEYCODE_UP, which the tests expect to print as 82, so one key
    // carries two actions; unbindAllActionsForKey(82) relies on this.
    const struct {
        const char* action;
        int32_t key;
    } keys[] = {{"left", KEYCODE_LEFT},  {"right", KEYCODE_RIGHT}, {"down", KEYCODE_DOWN}, {"up", KEYCODE_UP},
                {"jump", KEYCODE_SPACE}, {"action", KEYCODE_UP},   {"pause", KEYCODE_P}};
    // Bindings are appended in table order, so keyboardBindings[0] is "left", as the round-trip
    // test checks.
    for (const auto& key : keys) {
        InputMap_bindKey(map, atom(key.action), key.key);
    }
    // Per pad: horizontal and vertical axis IDs, then the jump, action and pause button IDs.
    const struct {
        uint32_t vendor, product;
        int32_t horizontalAxis, verticalAxis, jump, action, pause;
    } pads[] = {{XBOX_VENDOR, XBOX_PRODUCT, 0, 1, 0, 2, 7}, {DS4_VENDOR, DS4_PRODUCT, 6, 7, 1, 0, 9}};
    // The first binding for each pad creates its GamepadMap at the end, so the first pad becomes
    // gamepadMaps[0] and the second gamepadMaps[1].
    for (const auto& pad : pads) {
        // Negative directions use trigger -0.5 and release -0.375, positive ones +0.5/+0.375; each
        // pad ends with four axis bindings.
        InputMap_bindAxis(map, atom("left"), pad.vendor, pad.product, pad.horizontalAxis, -0.5f, -0.375f);
        InputMap_bindAxis(map, atom("right"), pad.vendor, pad.product, pad.horizontalAxis, 0.5f, 0.375f);
        InputMap_bindAxis(map, atom("down"), pad.vendor, pad.product, pad.verticalAxis, 0.5f, 0.375f);
        InputMap_bindAxis(map, atom("up"), pad.vendor, pad.product, pad.verticalAxis, -0.5f, -0.375f);
        InputMap_bindButton(map, atom("jump"), pad.vendor, pad.product, pad.jump);
        InputMap_bindButton(map, atom("action"), pad.vendor, pad.product, pad.action);
        InputMap_bindButton(map, atom("pause"), pad.vendor, pad.product, pad.pause);
    }
    return map;
}

// Every binding of the map, one line each, in the map's order.
std::vector<std::string> describe(const InputMap& map) {
    std::vector<std::string> lines;
    // Keys come first, then modifiers, then each pad's buttons followed by its axes, each group in
    // vector order, so any reordering changes the output.
    for (const KeyBinding& binding : map.keyboardBindings) {
        lines.push_back("key " + std::string(binding.action) + " " + std::to_string(binding.keyCode));
    }
    for (const KeyModifierBinding& binding : map.keyModifierBindings) {
        lines.push_back("modifier " + std::string(binding.action) + " " + std::to_string(binding.modifiers));
    }
    for (const GamepadMap& gamepadMap : map.gamepadMaps) {
        std::ostringstream device;
        device << std::hex << gamepadMap.vendorID << ":" << gamepadMap.productID;
        lines.push_back("pad " + device.str());
        for (const ButtonBinding& binding : gamepadMap.buttonBindings) {
            lines.push_back("button " + device.str() + " " + binding.action + " " +
                            std::to_string(binding.buttonID));
        }
        for (const AxisBinding& binding : gamepadMap.axisBindings) {
            // Floats go through the default ostream format, so -0.5f prints as "-0.5" and 0.375f
            // as "0.375", matching the literal expected lines.
            std::ostringstream line;
            line << "axis " << device.str() << " " << binding.action << " " << binding.axisID << " "
                 << binding.triggerThreshold << " " << binding.releaseThreshold;
            lines.push_back(line.str());
        }
    }
    return lines;
}

// Takes lines by value and removes the first match for each entry, so a duplicated line is removed
// only once per listing. A line that is absent fails the test but does not stop the other
// removals.
std::vector<std::string> without(std::vector<std::string> lines, const std::vector<std::string>& removed) {
    for (const std::string& line : removed) {
        auto found = std::find(lines.begin(), lines.end(), line);
        EXPECT_NE(found, lines.end()) << "no line " << line;
        if (found != lines.end()) {
            lines.erase(found);
        }
    }
    return lines;
}

TEST(InputMap, BindingAPairAgainChangesNothingButAnAxisThresholds) {
    InputMap map = defaultMap();
    const std::vector<std::string> before = describe(map);
    // Re-binding pairs that already exist, and binding a null action, must leave describe's output
    // unchanged.
    InputMap_bindKey(map, atom("up"), KEYCODE_UP);
    InputMap_bindButton(map, atom("jump"), XBOX_VENDOR, XBOX_PRODUCT, 0);
    InputMap_bindAxis(map, atom("left"), XBOX_VENDOR, XBOX_PRODUCT, 0, -0.5f, -0.375f);
    InputMap_bindKey(map, nullptr, 5);
    EXPECT_EQ(describe(map), before);

    // The same action, device and axis with new thresholds updates the binding in place: it stays
    // at index 0 and the count stays 4.
    InputMap_bindAxis(map, atom("left"), XBOX_VENDOR, XBOX_PRODUCT, 0, -0.75f, -0.25f);
    const AxisBinding& left = map.gamepadMaps[0].axisBindings[0];
    EXPECT_EQ(left.triggerThreshold, -0.75f);
    EXPECT_EQ(left.releaseThreshold, -0.25f);
    EXPECT_EQ(map.gamepadMaps[0].axisBindings.size(), 4u);
}

TEST(InputMap, GamepadMapsAreCreatedAtTheEndAndNeverRemoved) {
    InputMap map = defaultMap();
    // An unknown device gets a new map appended after the two default ones.
    InputMap_bindButton(map, atom("jump"), 0x1234, 0x5678, 3);
    ASSERT_EQ(map.gamepadMaps.size(), 3u);
    EXPECT_EQ(map.gamepadMaps[2].vendorID, 0x1234u);
    EXPECT_EQ(map.gamepadMaps[2].productID, 0x5678u);
    EXPECT_EQ(map.gamepadMaps[2].buttonBindings.size(), 1u);

    // After both unbinds the third map is empty but kept; binding to that device again reuses it,
    // so the size stays 3.
    InputMap_unbindButton(map, atom("jump"), 0x1234, 0x5678, 3);
    InputMap_unbindAllButtonsForAction(map, atom("jump"));
    EXPECT_EQ(map.gamepadMaps.size(), 3u);
    EXPECT_TRUE(map.gamepadMaps[2].buttonBindings.empty());
    InputMap_bindAxis(map, atom("up"), 0x1234, 0x5678, 1, -0.5f, -0.375f);
    EXPECT_EQ(map.gamepadMaps.size(), 3u);
}

TEST(InputMap, UnbindOperationsRemoveExactlyTheirBindingsAndKeepTheOrder) {
    struct Case {
        const char* name;
        std::function<void(InputMap&)> operation;
        std::vector<std::string> removed;
    };
    // Each case lists the exact lines its operation should remove; an empty list means nothing may
    // change, as when the key or device does not match.
    const std::vector<Case> cases = {
        {"unbindKey", [](InputMap& m) { InputMap_unbindKey(m, atom("up"), KEYCODE_UP); }, {"key up 82"}},
        {"unbindKey absent", [](InputMap& m) { InputMap_unbindKey(m, atom("up"), KEYCODE_LEFT); }, {}},
        {"unbindButton",
         [](InputMap& m) { InputMap_unbindButton(m, atom("jump"), DS4_VENDOR, DS4_PRODUCT, 1); },
         {"button 54c:5c4 jump 1"}},
        {"unbindButton other device",
         [](InputMap& m) { InputMap_unbindButton(m, atom("jump"), 0x1234, 0x5678, 0); },
         {}},
        {"unbindAxis",
         [](InputMap& m) { InputMap_unbindAxis(m, atom("down"), XBOX_VENDOR, XBOX_PRODUCT, 1); },
         {"axis 45e:28e down 1 0.5 0.375"}},
        {"unbindAllKeysForAction",
         [](InputMap& m) { InputMap_unbindAllKeysForAction(m, atom("action")); },
         {"key action 82"}},
        {"unbindAllButtonsForAction",
         [](InputMap& m) { InputMap_unbindAllButtonsForAction(m, atom("pause")); },
         {"button 45e:28e pause 7", "button 54c:5c4 pause 9"}},
        {"unbindAllAxesForAction",
         [](InputMap& m) { InputMap_unbindAllAxesForAction(m, atom("left")); },
         {"axis 45e:28e left 0 -0.5 -0.375", "axis 54c:5c4 left 6 -0.5 -0.375"}},
        {"unbindAllButtonsOnDeviceForAction",
         [](InputMap& m) {
             // The OnDevice variants take the device before the action, unlike the single unbind
             // calls.
             InputMap_unbindAllButtonsOnDeviceForAction(m, DS4_VENDOR, DS4_PRODUCT, atom("action"));
         },
         {"button 54c:5c4 action 0"}},
        {"unbindAllAxesOnDeviceForAction",
         [](InputMap& m) {
             InputMap_unbindAllAxesOnDeviceForAction(m, XBOX_VENDOR, XBOX_PRODUCT, atom("up"));
         },
         {"axis 45e:28e up 1 -0.5 -0.375"}},
        {"unbindAllActionsForKey",
         [](InputMap& m) { InputMap_unbindAllActionsForKey(m, 82); },
         {"key up 82", "key action 82"}},
        {"unbindAllActionsForButton",
         [](InputMap& m) { InputMap_unbindAllActionsForButton(m, XBOX_VENDOR, XBOX_PRODUCT, 0); },
         {"button 45e:28e jump 0"}},
        {"unbindAllActionsForAxis negative",
         [](InputMap& m) { InputMap_unbindAllActionsForAxis(m, XBOX_VENDOR, XBOX_PRODUCT, 0, false); },
         {"axis 45e:28e left 0 -0.5 -0.375"}},
        {"unbindAllActionsForAxis positive",
         [](InputMap& m) { InputMap_unbindAllActionsForAxis(m, DS4_VENDOR, DS4_PRODUCT, 7, true); },
         {"axis 54c:5c4 down 7 0.5 0.375"}},
    };
    // A fresh map per case keeps cases independent. Comparing against before-minus-removed catches
    // extra removals and reordering as well as missing ones.
    for (const Case& entry : cases) {
        InputMap map = defaultMap();
        const std::vector<std::string> before = describe(map);
        entry.operation(map);
        EXPECT_EQ(describe(map), without(before, entry.removed)) << entry.name;
    }
}

// Binding (jump, 0x01) twice leaves one entry. unbindAllActionsForKeyModifier(0x01) then removes
// jump and action alike, leaving only "modifier jump 4".
TEST(InputMap, ModifierBindingsBindAndUnbindLikeKeys) {
    InputMap map;
    InputMap_bindKeyModifier(map, atom("jump"), 0x01);
    InputMap_bindKeyModifier(map, atom("jump"), 0x01);
    InputMap_bindKeyModifier(map, atom("action"), 0x01);
    InputMap_bindKeyModifier(map, atom("jump"), 0x04);
    EXPECT_EQ(describe(map),
              (std::vector<std::string>{"modifier jump 1", "modifier action 1", "modifier jump 4"}));
    EXPECT_TRUE(InputMap_isKeyModifierBound(map, atom("action"), 0x01));
    EXPECT_FALSE(InputMap_isKeyModifierBound(map, atom("action"), 0x04));

    InputMap_unbindAllActionsForKeyModifier(map, 0x01);
    EXPECT_EQ(describe(map), std::vector<std::string>{"modifier jump 4"});
    InputMap_unbindKeyModifier(map, atom("jump"), 0x04);
    InputMap_bindKeyModifier(map, atom("up"), 0x02);
    InputMap_bindKeyModifier(map, atom("up"), 0x10);
    InputMap_unbindAllKeyModifiersForAction(map, atom("up"));
    EXPECT_TRUE(map.keyModifierBindings.empty());
}

// The direct push_back adds a second map for an already-mapped device, which the bind functions
// would not create.
TEST(InputMap, QueriesLookInEveryMapOfTheDevice) {
    InputMap map = defaultMap();
    EXPECT_TRUE(InputMap_isKeyBound(map, atom("action"), 82));
    EXPECT_FALSE(InputMap_isKeyBound(map, atom("action"), 81));
    EXPECT_TRUE(InputMap_isButtonBound(map, atom("pause"), DS4_VENDOR, DS4_PRODUCT, 9));
    EXPECT_FALSE(InputMap_isButtonBound(map, atom("pause"), XBOX_VENDOR, XBOX_PRODUCT, 9));
    EXPECT_TRUE(InputMap_isAxisBound(map, atom("right"), XBOX_VENDOR, XBOX_PRODUCT, 0));
    EXPECT_FALSE(InputMap_isAxisBound(map, atom("right"), XBOX_VENDOR, XBOX_PRODUCT, 1));

    // A second map of the same model (as a saved file may hold) counts for the queries.
    map.gamepadMaps.push_back(
        GamepadMap{XBOX_VENDOR, XBOX_PRODUCT, {{atom("up"), 5}}, {{atom("up"), 4, 1, 0.5f}}});
    EXPECT_TRUE(InputMap_isButtonBound(map, atom("up"), XBOX_VENDOR, XBOX_PRODUCT, 5));
    EXPECT_TRUE(InputMap_isAxisBound(map, atom("up"), XBOX_VENDOR, XBOX_PRODUCT, 4));
    // With two maps for one device, the lookup returns the first.
    EXPECT_EQ(InputMap_gamepadMapForDevice(map, XBOX_VENDOR, XBOX_PRODUCT), &map.gamepadMaps[0]);
}

// Serialization

DataValue serializeToValue(const InputMap& map) {
    // A context with a nonzero status fails the test. A null result becomes a boolean value, so
    // deserialization fails instead of dereferencing null.
    std::unique_ptr<DataSerializationContext> context = DataSerializationContext_create();
    InputMap_serialize(map, *context);
    EXPECT_EQ(context->status, 0);
    DataValue* result = DataSerializationContext_result(*context);
    return result != nullptr ? std::move(*result) : valueCreateBoolean(false);
}

std::unique_ptr<InputMap> deserializeValue(const DataValue& value) {
    std::unique_ptr<DataDeserializationContext> context = DataDeserializationContext_create(value);
    return InputMap_deserialize(*context);
}

std::string serializeToJSON(const InputMap& map) {
    // Writes compact JSON; an empty optional becomes an empty string.
    std::unique_ptr<JSONSerializationContext> context = JSONSerializationContext_create();
    InputMap_serialize(map, *context);
    EXPECT_EQ(context->status, 0);
    std::optional<std::string> text =
        JSONSerializationContext_writeToString(*context, JSON_EMIT_COMPACT, nullptr, nullptr);
    return text.value_or("");
}

std::unique_ptr<InputMap> deserializeJSON(const std::string& text) {
    std::unique_ptr<JSONDeserializationContext> context =
        JSONDeserializationContext_createWithString(text.data(), text.size());
    // A nonzero status means the text did not parse, so InputMap_deserialize is not reached.
    if (context->status != 0) {
        return nullptr;
    }
    return InputMap_deserialize(*context);
}

// Adds edge values: a negative key code, vendor 0xffff with product 0, a negative axis ID, a
// 2147483647 button, and an empty map for device 1:2.
InputMap richMap() {
    InputMap map = defaultMap();
    InputMap_bindKeyModifier(map, atom("jump"), 0x01);
    InputMap_bindKey(map, atom("jump"), -7);
    InputMap_bindAxis(map, atom("pause"), 0xffff, 0, -3, 0.1f, 0.9f);
    InputMap_bindButton(map, atom("pause"), 0xffff, 0, 2147483647);
    InputMap_bindButton(map, atom("up"), 1, 2, 4);
    InputMap_unbindAllButtonsForAction(map, atom("up")); // an empty gamepad map is kept too
    return map;
}

TEST(InputMapSerialization, SurvivesARoundTripThroughDataValuesAndJSON) {
    const InputMap original = richMap();
    std::vector<std::string> expected = describe(original);
    // The expected lines drop the modifier, so the round trip must lose exactly that binding.
    expected = without(expected, {"modifier jump 1"}); // modifier bindings are not saved

    std::unique_ptr<InputMap> fromValue = deserializeValue(serializeToValue(original));
    ASSERT_NE(fromValue, nullptr);
    EXPECT_EQ(describe(*fromValue), expected);
    EXPECT_EQ(fromValue->keyboardBindings[0].action, atom("left")); // actions come back as atoms

    std::unique_ptr<InputMap> fromJSON = deserializeJSON(serializeToJSON(original));
    ASSERT_NE(fromJSON, nullptr);
    EXPECT_EQ(describe(*fromJSON), expected);
}

// Vendor 1118 and product 654 are 0x045e and 0x028e in decimal. Buttons are saved as an object
// keyed by action name, while axes are an array of objects carrying their action.
TEST(InputMapSerialization, WritesTheSavedLayout) {
    InputMap map;
    InputMap_bindKey(map, atom("jump"), KEYCODE_SPACE);
    InputMap_bindButton(map, atom("jump"), XBOX_VENDOR, XBOX_PRODUCT, 0);
    InputMap_bindAxis(map, atom("left"), XBOX_VENDOR, XBOX_PRODUCT, 0, -0.5f, -0.375f);
    EXPECT_EQ(serializeToJSON(map),
              "{\"format_version\":3,\"keyboard_bindings\":[{\"action\":\"jump\",\"key_code\":44}],"
              "\"gamepad_maps\":[{\"vendor_id\":1118,\"product_id\":654,\"button_bindings\":{\"jump\":0},"
              "\"axis_bindings\":[{\"action\":\"left\",\"axis_id\":0,\"trigger_threshold\":-0.5,"
              "\"release_threshold\":-0.375}]}]}");
}

// Because button_bindings is keyed by action name, two "jump" buttons write the same key twice.
// What comes back depends on how the context resolves a repeated name.
TEST(InputMapSerialization, ARepeatedButtonNameReadsBackAsTheContextFindsIt) {
    InputMap map;
    InputMap_bindButton(map, atom("jump"), XBOX_VENDOR, XBOX_PRODUCT, 0);
    InputMap_bindButton(map, atom("action"), XBOX_VENDOR, XBOX_PRODUCT, 2);
    InputMap_bindButton(map, atom("jump"), XBOX_VENDOR, XBOX_PRODUCT, 3);

    // A data tree (as kept in the preferences) answers a name with its first member.
    std::unique_ptr<InputMap> fromValue = deserializeValue(serializeToValue(map));
    ASSERT_NE(fromValue, nullptr);
    // Both "jump" entries read the first member's value 0, so the button 3 binding comes back as
    // 0.
    EXPECT_EQ(describe(*fromValue),
              (std::vector<std::string>{"pad 45e:28e", "button 45e:28e jump 0", "button 45e:28e action 2",
                                        "button 45e:28e jump 0"}));
    // A JSON document answers the key it handed out with that very member.
    std::unique_ptr<InputMap> fromJSON = deserializeJSON(serializeToJSON(map));
    ASSERT_NE(fromJSON, nullptr);
    EXPECT_EQ(describe(*fromJSON), describe(map));
}

TEST(InputMapSerialization, RejectsOtherVersionsAndDamagedData) {
    const std::string valid =
        "{\"format_version\":3,\"keyboard_bindings\":[{\"action\":\"jump\",\"key_code\":44}],"
        "\"gamepad_maps\":[{\"vendor_id\":1118,\"product_id\":654,\"button_bindings\":{\"jump\":0},"
        "\"axis_bindings\":[{\"action\":\"left\",\"axis_id\":0,\"trigger_threshold\":-0.5,"
        "\"release_threshold\":-0.375}]}]}";
    ASSERT_NE(deserializeJSON(valid), nullptr);

    // Returns a copy of valid with the first occurrence of from replaced. It fails the test if
    // from is not found, so every rejected case really differs from the valid text.
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string text = valid;
        size_t position = text.find(from);
        EXPECT_NE(position, std::string::npos) << from;
        return text.replace(position, from.size(), to);
    };
    // In order: versions 2 and 4, no version, a string key code, a renamed key, a vendor beyond 16
    // bits, an array or a boolean for button_bindings, a missing threshold, renamed axis_bindings,
    // an empty array, an empty object and text cut in half.
    const std::vector<std::string> rejected = {
        replaced("\"format_version\":3", "\"format_version\":2"),
        replaced("\"format_version\":3", "\"format_version\":4"),
        replaced("\"format_version\":3,", ""),
        replaced("\"key_code\":44", "\"key_code\":\"44\""),
        replaced("\"key_code\":44", "\"keycode\":44"),
        replaced("\"vendor_id\":1118", "\"vendor_id\":70000"),
        replaced("\"button_bindings\":{\"jump\":0}", "\"button_bindings\":[0]"),
        replaced("\"button_bindings\":{\"jump\":0}", "\"button_bindings\":{\"jump\":true}"),
        replaced("\"trigger_threshold\":-0.5,", ""),
        replaced(",\"axis_bindings\"", ",\"axes\""),
        "[]",
        "{}",
        valid.substr(0, valid.size() / 2),
    };
    for (const std::string& text : rejected) {
        EXPECT_EQ(deserializeJSON(text), nullptr) << text;
    }

    // A failed load leaves the map it was given as it was.
    InputMap map = defaultMap();
    const std::vector<std::string> before = describe(map);
    // rejected[0] is the version-2 text; a false return must come with the map's lines unchanged.
    const std::string oldVersion = rejected[0];
    std::unique_ptr<JSONDeserializationContext> context =
        JSONDeserializationContext_createWithString(oldVersion.data(), oldVersion.size());
    EXPECT_FALSE(InputMap_loadSerializedData(map, *context));
    EXPECT_EQ(describe(map), before);
}

// A hand-built version-2 tree checks that the data-tree path rejects other versions as well as
// JSON does.
TEST(InputMapSerialization, RejectsADataTreeOfAnotherVersion) {
    std::unique_ptr<DataSerializationContext> context = DataSerializationContext_create();
    context->beginStructure("input_map");
    context->writeInt16("format_version", 2);
    context->beginArray("keyboard_bindings");
    context->endArray();
    context->beginArray("gamepad_maps");
    context->endArray();
    context->endStructure();
    DataValue* result = DataSerializationContext_result(*context);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(deserializeValue(*result), nullptr);
}

} // namespace
