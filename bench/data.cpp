// JSON throughput on a document of a few megabytes: parsing, emitting in each layout, and a DataValue
// tree written and read through the JSON serialization contexts.
#include "data/DataSerializationContext.h"
#include "data/JSONDeserializationContext.h"
#include "data/JSONNode.h"
#include "data/JSONSerializationContext.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace {

// About 9.9 MB: records with strings (some escaped), integers, fractions, booleans and nested arrays.
const std::string& documentText() {
    // The text is built once, on first use, and then shared by every benchmark here, so its cost
    // stays out of every timed loop.
    static const std::string text = [] {
        std::string out = "{\"levels\":[";
        char buffer[256];
        for (int index = 0; index < 20000; index++) {
            std::snprintf(buffer, sizeof buffer,
                          "%s{\"name\":\"Level %d \\\"tower\\\" caf\\u00e9\",\"id\":%d,\"water\":%.6f,"
                          "\"speed\":-%d.25e-3,\"locked\":%s,\"blocks\":[",
                          index == 0 ? "" : ",", index, index * 7919, index / 3.0, index % 100,
                          index % 2 != 0 ? "true" : "false");
            out += buffer;
            // Each record gets 24 block arrays of [block, (index * block) % 960, "bN"]; index 50
            // with block 23 gives 1150 % 960 = 190.
            for (int block = 0; block < 24; block++) {
                std::snprintf(buffer, sizeof buffer, "%s[%d,%d,\"b%d\"]", block == 0 ? "" : ",", block,
                              (index * block) % 960, block);
                out += buffer;
            }
            // This closes the blocks array and adds a nested object holding a null, then closes
            // the record.
            out += "],\"tags\":{\"author\":\"someone\",\"note\":null}}";
        }
        out += "]}";
        return out;
    }();
    return text;
}

void BM_JSONParse(benchmark::State& state) {
    const std::string& text = documentText();
    for (auto _ : state) {
        // The whole document is parsed in every iteration, and the tree is freed at the end of
        // that iteration, so freeing is timed too.
        std::unique_ptr<JSONNode> root = JSONParser_loadString(text.data(), text.size(), nullptr);
        benchmark::DoNotOptimize(root.get());
    }
    // Throughput counts the input text's bytes in each iteration.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_JSONParse)->Unit(benchmark::kMillisecond);

void BM_JSONEmit(benchmark::State& state) {
    const std::string& text = documentText();
    // The tree is parsed once, before the loop, so only emitting is timed.
    std::unique_ptr<JSONNode> root = JSONParser_loadString(text.data(), text.size(), nullptr);
    // The argument is the layout, taken from the Arg list at registration.
    const JSONEmitterFormat format = static_cast<JSONEmitterFormat>(state.range(0));
    // Each call sets this length, and the same tree in the same layout gives the same length each
    // time, so the last value stands for every iteration.
    size_t length = 0;
    for (auto _ : state) {
        std::optional<std::string> out = JSONEmitter_writeString(*root, format, &length, nullptr);
        benchmark::DoNotOptimize(out->data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * length));
    state.SetLabel(format == JSON_EMIT_COMPACT  ? "compact"
                   : format == JSON_EMIT_SPACED ? "spaced"
                                                : "indented");
}
BENCHMARK(BM_JSONEmit)
    ->Arg(JSON_EMIT_COMPACT)
    ->Arg(JSON_EMIT_SPACED)
    ->Arg(JSON_EMIT_INDENTED)
    ->Unit(benchmark::kMillisecond);

// The preferences path at a larger scale: a DataValue tree to JSON text and back.
DataValue makeTree() {
    // The table gets 20000 entries keyed key0 to key19999, each an associative array of four
    // values: a string, an integer, a fraction and a boolean.
    std::unique_ptr<HashTable> table = hashCreate();
    for (int index = 0; index < 20000; index++) {
        std::unique_ptr<AssociativeArray> record = associativeArrayCreate();
        associativeArrayAppend(*record, "name",
                               valueCreateString("some level name", DATA_VALUE_MEASURE_LENGTH, true, true));
        associativeArrayAppend(*record, "score", valueCreateInt32(index * 31));
        associativeArrayAppend(*record, "ratio", valueCreateDouble(index / 7.0));
        associativeArrayAppend(*record, "done", valueCreateBoolean(index % 2 == 0));
        hashSet(*table, ("key" + std::to_string(index)).c_str(),
                valueCreateAssociativeArray(std::move(record)));
    }
    return valueCreateHashTable(std::move(table));
}

void BM_DataValueToJSONText(benchmark::State& state) {
    // The tree is built once, outside the loop; only serializing and writing the text is timed.
    const DataValue tree = makeTree();
    size_t length = 0;
    for (auto _ : state) {
        // A new context in each iteration means every serialization starts from an empty context.
        JSONSerializationContext context;
        DataValue_serialize(&tree, context);
        std::optional<std::string> text =
            JSONSerializationContext_writeToString(context, JSON_EMIT_INDENTED, &length, nullptr);
        benchmark::DoNotOptimize(text->data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * length));
}
BENCHMARK(BM_DataValueToJSONText)->Unit(benchmark::kMillisecond);

void BM_JSONTextToDataValue(benchmark::State& state) {
    // The input is made once, in the same indented layout that BM_DataValueToJSONText writes, so
    // the reader gets text of the writer's own form.
    const std::string text = [] {
        const DataValue tree = makeTree();
        JSONSerializationContext writer;
        DataValue_serialize(&tree, writer);
        return *JSONSerializationContext_writeToString(writer, JSON_EMIT_INDENTED, nullptr, nullptr);
    }();
    for (auto _ : state) {
        // The reader is created inside the loop, so its creation is timed along with the read.
        std::unique_ptr<JSONDeserializationContext> reader =
            JSONDeserializationContext_createWithString(text.data(), text.size());
        const DataValue back = DataValue_deserialize(*reader);
        // This keeps the rebuilt table from being optimized away before it is freed.
        benchmark::DoNotOptimize(back.value.hashTable);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_JSONTextToDataValue)->Unit(benchmark::kMillisecond);

} // namespace
