// Saved control bindings read back: the bytes are a JSON document, read as an input map directly and,
// as the preferences file does, as a value tree first. A map that loads must save and load again.
#include "data/DataSerializationContext.h"
#include "data/JSONDeserializationContext.h"
#include "input/InputMap.h"

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

// Compares keyboard bindings pairwise by action and key code, in order, but gamepad maps only by
// vendor, product and the counts of their button and axis bindings; a difference in either list's
// length fails first.
bool sameBindings(const InputMap& first, const InputMap& second) {
    if (first.keyboardBindings.size() != second.keyboardBindings.size() ||
        first.gamepadMaps.size() != second.gamepadMaps.size()) {
        return false;
    }
    for (size_t index = 0; index < first.keyboardBindings.size(); index++) {
        if (first.keyboardBindings[index].action != second.keyboardBindings[index].action ||
            first.keyboardBindings[index].keyCode != second.keyboardBindings[index].keyCode) {
            return false;
        }
    }
    for (size_t index = 0; index < first.gamepadMaps.size(); index++) {
        const GamepadMap& a = first.gamepadMaps[index];
        const GamepadMap& b = second.gamepadMaps[index];
        if (a.vendorID != b.vendorID || a.productID != b.productID ||
            a.buttonBindings.size() != b.buttonBindings.size() ||
            a.axisBindings.size() != b.axisBindings.size()) {
            return false;
        }
    }
    return true;
}

// Saves the map into an in-memory value tree and loads that tree again; a save that yields no
// tree, a failed load, or bindings that differ abort the run.
void checkRoundTrip(const InputMap& map) {
    std::unique_ptr<DataSerializationContext> writer = DataSerializationContext_create();
    InputMap_serialize(map, *writer);
    const DataValue* written = DataSerializationContext_result(*writer);
    if (written == nullptr) {
        abort();
    }
    std::unique_ptr<DataDeserializationContext> reader = DataDeserializationContext_create(*written);
    std::unique_ptr<InputMap> again = InputMap_deserialize(*reader);
    if (again == nullptr || !sameBindings(map, *again)) {
        abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::unique_ptr<JSONDeserializationContext> json =
        JSONDeserializationContext_createWithString(data, size);
    // Bytes that are not JSON stop here, before either reading path.
    if (json->status != 0) {
        return 0;
    }
    if (std::unique_ptr<InputMap> map = InputMap_deserialize(*json)) {
        checkRoundTrip(*map);
    }

    // A fresh reader over the same bytes, since the first one has already been read from by the
    // direct path.
    std::unique_ptr<JSONDeserializationContext> treeReader =
        JSONDeserializationContext_createWithString(data, size);
    const DataValue tree = DataValue_deserialize(*treeReader);
    // The tree is used only when reading it left the reader without error; the map read from it
    // must round-trip as well.
    if (treeReader->status == 0) {
        std::unique_ptr<DataDeserializationContext> reader = DataDeserializationContext_create(tree);
        if (std::unique_ptr<InputMap> map = InputMap_deserialize(*reader)) {
            checkRoundTrip(*map);
        }
    }
    return 0;
}
