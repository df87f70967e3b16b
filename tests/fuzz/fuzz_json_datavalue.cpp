// Reads a DataValue tree through a JSON deserialization context from arbitrary bytes; a tree that reads
// back must serialize again through both context families and read back from the in-memory form.
#include "data/DataSerializationContext.h"
#include "data/JSONDeserializationContext.h"
#include "data/JSONSerializationContext.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::unique_ptr<JSONDeserializationContext> reader =
        JSONDeserializationContext_createWithString(data, size);
    const DataValue tree = DataValue_deserialize(*reader);
    if (tree.type == DATA_TYPE_BOOLEAN) {
        return 0; // an error, or a member list of an unknown kind
    }
    if (reader->status != 0) {
        std::abort();
    }

    JSONSerializationContext jsonWriter;
    DataValue_serialize(&tree, jsonWriter);
    // A double read from a number too large for it is infinite, which the JSON writer refuses (13);
    // anything else must write.
    if (jsonWriter.status == 0) {
        if (!JSONSerializationContext_writeToString(jsonWriter, JSON_EMIT_COMPACT, nullptr, nullptr)) {
            std::abort();
        }
    } else if (jsonWriter.status != SERIALIZATION_ERROR_OUT_OF_RANGE) {
        std::abort();
    }

    DataSerializationContext dataWriter;
    DataValue_serialize(&tree, dataWriter);
    DataValue* serialized = DataSerializationContext_result(dataWriter);
    if (dataWriter.status != 0 || serialized == nullptr) {
        std::abort();
    }
    const DataValue form = std::move(*serialized);
    DataDeserializationContext dataReader(form);
    const DataValue back = DataValue_deserialize(dataReader);
    if (dataReader.status != 0 || back.type != tree.type) {
        std::abort();
    }
    // A deep copy must release independently of its source.
    DataValue copy = tree;
    copy = back;
    return 0;
}
