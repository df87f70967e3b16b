/*
 * Exercises the in-memory serialization contexts, and the DataValue serializer that runs over both
 * them and the JSON contexts. A DataSerializationContext builds a DataValue tree from begin, write
 * and end calls and hands it back through DataSerializationContext_result. A
 * DataDeserializationContext walks such a tree with matching begin, read and end calls. Both
 * contexts keep a public status that each failing call sets to its own error code, and the tests
 * read it after each misuse. The round-trip tests serialize one tree holding every value type and
 * compare the result with expectSameTree, which allows pointers to be dropped.
 */
#include "data/DataSerializationContext.h"
#include "data/JSONDeserializationContext.h"
#include "data/JSONSerializationContext.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// A tree holding every serializable type, nested containers included.
DataValue makeTree() {
    std::unique_ptr<HashTable> table = hashCreate();
    hashSet(*table, "bool", valueCreateBoolean(true));
    // These values sit at the edges of their types. 208, 64000 and 4000000000 lie beyond the
    // signed range of the same width, INT64_MIN + 1 and UINT64_MAX are near the 64-bit limits,
    // 0.1f has no exact binary form, and -2.5e-300 is tiny.
    hashSet(*table, "i8", valueCreateInt8(-8));
    hashSet(*table, "u8", valueCreateUInt8(208));
    hashSet(*table, "i16", valueCreateInt16(-16000));
    hashSet(*table, "u16", valueCreateUInt16(64000));
    hashSet(*table, "i32", valueCreateInt32(-32));
    hashSet(*table, "u32", valueCreateUInt32(4000000000u));
    hashSet(*table, "i64", valueCreateInt64(INT64_MIN + 1));
    hashSet(*table, "u64", valueCreateUInt64(UINT64_MAX));
    hashSet(*table, "f", valueCreateFloat(0.1f));
    hashSet(*table, "d", valueCreateDouble(-2.5e-300));
    // The embedded quotes must be escaped in JSON, and the blob below holds a zero byte and 0xFF.
    hashSet(*table, "s", valueCreateString("text \"quoted\"", DATA_VALUE_MEASURE_LENGTH, true, true));
    hashSet(*table, "blob", valueCreateBlob("\x00\x01\x02\xFF", 4, true, true));
    int target = 0;
    // The pointer member is not expected back after a round trip; expectSameTree checks that it is
    // absent.
    hashSet(*table, "pointer", valueCreatePointer(&target));
    // Both entries keep the key "k", because an associative array, unlike a hash table, holds
    // repeated keys in order.
    std::unique_ptr<AssociativeArray> dictionary = associativeArrayCreateWithKeysAndValues(
        {{"k", valueCreateInt32(1)},
         {"k", valueCreateString("again", DATA_VALUE_MEASURE_LENGTH, true, true)}});
    std::unique_ptr<DataArray> list =
        _arrayCreateWithValues({valueCreateDouble(1.5), valueCreateAssociativeArray(std::move(dictionary)),
                                valueCreateArray(arrayCreate())});
    hashSet(*table, "list", valueCreateArray(std::move(list)));
    return valueCreateHashTable(std::move(table));
}

// Structural equality of two trees (pointers are expected to be absent from b).
void expectSameTree(const DataValue& a, const DataValue& b, const std::string& path = "") {
    SCOPED_TRACE(path);
    // The types must match before any payload is compared, because the switch reads the union
    // member for a's type from both values.
    ASSERT_EQ(a.type, b.type);
    switch (a.type) {
    case DATA_TYPE_HASH_TABLE: {
        size_t expectedCount = 0;
        // Walks a's keys. b must hold each non-pointer key and nothing else, which the count check
        // after the loop confirms.
        for (const char* key : hashGetKeys(*a.value.hashTable, nullptr)) {
            const DataValue* member = hashGet(static_cast<const HashTable&>(*a.value.hashTable), key);
            if (member->type == DATA_TYPE_POINTER) {
                EXPECT_FALSE(hashHas(*b.value.hashTable, key));
                continue;
            }
            expectedCount++;
            const DataValue* other = hashGet(static_cast<const HashTable&>(*b.value.hashTable), key);
            ASSERT_NE(other, nullptr) << key;
            expectSameTree(*member, *other, path + "/" + key);
        }
        EXPECT_EQ(hashGetCount(*b.value.hashTable), expectedCount);
        break;
    }
    case DATA_TYPE_ARRAY:
        ASSERT_EQ(arrayGetCount(*a.value.array), arrayGetCount(*b.value.array));
        for (size_t index = 0; index < arrayGetCount(*a.value.array); index++) {
            // The path grows with each level, so a failure inside the list's dictionary is traced
            // as, for example, "/list[1]{0}".
            expectSameTree(*arrayGet(*a.value.array, index), *arrayGet(*b.value.array, index),
                           path + "[" + std::to_string(index) + "]");
        }
        break;
    case DATA_TYPE_ASSOCIATIVE_ARRAY:
        ASSERT_EQ(associativeArrayGetCount(*a.value.associativeArray),
                  associativeArrayGetCount(*b.value.associativeArray));
        for (size_t index = 0; index < associativeArrayGetCount(*a.value.associativeArray); index++) {
            // Keys are compared by position, so the order of entries, repeated keys included, must
            // survive the trip.
            EXPECT_STREQ(associativeArrayGetKeyAtIndex(*a.value.associativeArray, index),
                         associativeArrayGetKeyAtIndex(*b.value.associativeArray, index));
            expectSameTree(*associativeArrayGetValueAtIndex(*a.value.associativeArray, index),
                           *associativeArrayGetValueAtIndex(*b.value.associativeArray, index),
                           path + "{" + std::to_string(index) + "}");
        }
        break;
    case DATA_TYPE_STRING:
        EXPECT_STREQ(a.value.string, b.value.string);
        // A deserialized string must own its text rather than point into the reader's input.
        EXPECT_TRUE(b.owned);
        break;
    case DATA_TYPE_BLOB:
        ASSERT_EQ(a.value.blob.length, b.value.blob.length);
        EXPECT_EQ(std::memcmp(a.value.blob.bytes, b.value.blob.bytes, a.value.blob.length), 0);
        break;
    case DATA_TYPE_FLOAT:
        // The comparison is exact, so 0.1f and -2.5e-300 must come back from JSON text unchanged.
        EXPECT_EQ(a.value.float32, b.value.float32);
        break;
    case DATA_TYPE_DOUBLE:
        EXPECT_EQ(a.value.float64, b.value.float64);
        break;
    default:
        // Integers and booleans are compared through uint64, which works because a small value's
        // unused bytes are zero, as DataValueTests checks.
        EXPECT_EQ(a.value.uint64, b.value.uint64);
        break;
    }
}

} // namespace

TEST(DataContexts, StructureRoundTripAndTypeChecks) {
    DataSerializationContext writer;
    // The key given for the root container is ignored.
    writer.beginStructure("ignored");
    writer.writeBoolean("b", true);
    writer.writeInt32("n", 5);
    writer.writeInt32("k", 1);
    // Writing "k" again replaces it, so the structure ends with 5 members: b, n, k, e and bits.
    writer.writeInt32("k", 2); // replaces
    // The enumeration is checked against the names and then stored as its number, an INT32 of 3.
    writer.writeEnumeration("e", 3, {{"x", 1}, {"y", 3}});
    // 0x0101 sets bits 0 and 8, which the nine names call "a" and "i". The stored value is a
    // UINT16.
    writer.writeBitfield16("bits", 0x0101, {"a", "b", "c", "d", "e", "f", "g", "h", "i"});
    writer.endStructure();
    ASSERT_EQ(writer.status, 0);
    DataValue* result = DataSerializationContext_result(writer);
    ASSERT_NE(result, nullptr);
    // The tree stays the writer's until it is moved out.
    const DataValue tree = std::move(*result);
    // After the move the writer holds an INVALID value, so it has nothing left to release.
    EXPECT_EQ(result->type, DATA_TYPE_INVALID);
    EXPECT_EQ(tree.type, DATA_TYPE_HASH_TABLE);
    EXPECT_EQ(hashGetCount(*tree.value.hashTable), 5u);
    EXPECT_EQ(hashGet(*tree.value.hashTable, "e")->type, DATA_TYPE_INT32);
    EXPECT_EQ(hashGet(*tree.value.hashTable, "bits")->type, DATA_TYPE_UINT16);

    DataDeserializationContext reader(tree);
    reader.beginStructure(nullptr);
    EXPECT_TRUE(reader.readBoolean("b"));
    EXPECT_EQ(reader.readInt32("n"), 5);
    EXPECT_EQ(reader.readInt32("k"), 2);
    EXPECT_EQ(reader.readBitfield16("bits", {"a", "b", "c", "d", "e", "f", "g", "h", "i"}), 0x0101);
    EXPECT_EQ(reader.status, 0);
    // A 32-bit member read as 16 bits fails with WRONG_TYPE and yields 0 rather than a narrowed
    // value.
    EXPECT_EQ(reader.readInt16("n"), 0);
    EXPECT_EQ(reader.status, SERIALIZATION_ERROR_WRONG_TYPE);
    // The stored 3 has no name in this list, so the read fails and yields 0. The status now holds
    // this newer code.
    EXPECT_EQ(reader.readEnumeration("e", {{"x", 1}, {"z", 4}}), 0);
    EXPECT_EQ(reader.status, SERIALIZATION_ERROR_UNNAMED_ENUM_VALUE);
    reader.readInt32("missing");
    EXPECT_EQ(reader.status, SERIALIZATION_ERROR_MISSING_KEY);
    reader.readInt32(nullptr);
    EXPECT_EQ(reader.status, SERIALIZATION_ERROR_NULL_KEY);
    // Walking keys belongs to dictionaries, so doing it inside a structure is API misuse.
    reader.readNextDictionaryKey();
    EXPECT_EQ(reader.status, SERIALIZATION_ERROR_API_MISUSE);
    reader.endArray();
    EXPECT_EQ(reader.status, SERIALIZATION_ERROR_MISMATCHED_END);
    reader.endStructure();
    // Once the root is closed, a further end reports TOO_MANY_ENDS and a new begin reports
    // SECOND_ROOT, because a context takes only one root.
    reader.endStructure();
    EXPECT_EQ(reader.status, SERIALIZATION_ERROR_TOO_MANY_ENDS);
    reader.beginStructure(nullptr);
    EXPECT_EQ(reader.status, SERIALIZATION_ERROR_SECOND_ROOT);
}

TEST(DataContexts, WriterErrorsAndResultState) {
    DataSerializationContext writer;
    // A value written before any container is open has nowhere to go.
    writer.writeInt32("x", 1);
    EXPECT_EQ(writer.status, SERIALIZATION_ERROR_OUTSIDE_CONTAINER);
    writer.beginDictionary(nullptr);
    // An unclosed root gives no result.
    EXPECT_EQ(DataSerializationContext_result(writer), nullptr);
    EXPECT_EQ(writer.status, SERIALIZATION_ERROR_NOTHING_SERIALIZED);
    // A dictionary needs a key for each value.
    writer.writeInt32(nullptr, 1);
    EXPECT_EQ(writer.status, SERIALIZATION_ERROR_NULL_KEY);
    // 2 is not among the named values.
    writer.writeEnumeration("e", 2, {{"x", 1}});
    EXPECT_EQ(writer.status, SERIALIZATION_ERROR_UNNAMED_ENUM_VALUE);
    // 0x02 sets bit 1, but only bit 0 has a name.
    writer.writeBitfield8("b", 0x02, {"a"});
    EXPECT_EQ(writer.status, SERIALIZATION_ERROR_UNNAMED_SET_BIT);
    writer.beginArray("list");
    // A null key is accepted inside an array, where keys are not used.
    writer.writeInt32(nullptr, 1);
    // The innermost open container is the array, so closing a dictionary here does not match.
    writer.endDictionary();
    EXPECT_EQ(writer.status, SERIALIZATION_ERROR_MISMATCHED_END);
    writer.endArray();
    writer.endDictionary();
    writer.endDictionary();
    EXPECT_EQ(writer.status, SERIALIZATION_ERROR_TOO_MANY_ENDS);
    writer.beginStructure(nullptr);
    EXPECT_EQ(writer.status, SERIALIZATION_ERROR_SECOND_ROOT);
    // The tree was never taken: the context releases it (checked by the sanitizer build).
}

TEST(DataContexts, DictionariesAndArrays) {
    DataSerializationContext writer;
    writer.beginArray(nullptr);
    // Keys are ignored for containers inside arrays, just as they are for values written into
    // arrays.
    writer.beginDictionary("ignored in arrays");
    writer.writeString("a", "1");
    // A dictionary keeps both "a" entries rather than replacing the first, which gives the count
    // of 2 read below.
    writer.writeString("a", "2");
    writer.endDictionary();
    writer.writeInt8(nullptr, 1);
    writer.writeInt8(nullptr, 2);
    writer.endArray();
    // Read in place: the writer keeps the tree.
    const DataValue& tree = *DataSerializationContext_result(writer);

    DataDeserializationContext reader(tree);
    // beginArray and beginDictionary return the number of elements in the container just entered:
    // the dictionary plus two int8 values make 3.
    EXPECT_EQ(reader.beginArray(nullptr), 3u);
    EXPECT_EQ(reader.beginDictionary(nullptr), 2u);
    EXPECT_TRUE(reader.hasDictionaryKey("a"));
    EXPECT_FALSE(reader.hasDictionaryKey("b"));
    // readNextDictionaryKey steps through the keys in stored order. readString("a") here gives
    // "1", the value stored first under that key.
    EXPECT_STREQ(reader.readNextDictionaryKey(), "a");
    EXPECT_STREQ(reader.readString("a"), "1");
    EXPECT_STREQ(reader.readNextDictionaryKey(), "a");
    // Past the last key the result is null and the status is NO_MORE_FIELDS.
    EXPECT_EQ(reader.readNextDictionaryKey(), nullptr);
    EXPECT_EQ(reader.status, SERIALIZATION_ERROR_NO_MORE_FIELDS);
    // Status is a plain field, so resetting it lets the checks below see only errors from the
    // calls that follow.
    reader.status = 0;
    reader.endDictionary();
    EXPECT_EQ(reader.readInt8(nullptr), 1);
    reader.endArray(); // one element unread is fine here
    EXPECT_EQ(reader.status, 0);

    // The root is an array, so opening it as a structure is a type error.
    DataDeserializationContext wrongRoot(tree);
    wrongRoot.beginStructure(nullptr);
    EXPECT_EQ(wrongRoot.status, SERIALIZATION_ERROR_WRONG_TYPE);
    DataDeserializationContext beyond(tree);
    beyond.beginArray(nullptr);
    beyond.beginDictionary(nullptr);
    beyond.endDictionary();
    // Only two int8 values follow the dictionary, so the third read runs past the end.
    beyond.readInt8(nullptr);
    beyond.readInt8(nullptr);
    beyond.readInt8(nullptr);
    EXPECT_EQ(beyond.status, SERIALIZATION_ERROR_NO_MORE_FIELDS);
}

TEST(DataValueSerialization, RoundTripThroughBothContextFamilies) {
    const DataValue tree = makeTree();

    // In memory.
    DataSerializationContext dataWriter;
    // DataValue_serialize writes into either context family through the same calls.
    DataValue_serialize(&tree, dataWriter);
    ASSERT_EQ(dataWriter.status, 0);
    // The serialized form is itself a DataValue tree, which DataValue_deserialize turns back into
    // the original shape.
    const DataValue serialized = std::move(*DataSerializationContext_result(dataWriter));
    DataDeserializationContext dataReader(serialized);
    const DataValue fromData = DataValue_deserialize(dataReader);
    ASSERT_EQ(dataReader.status, 0);
    // The pointer member is dropped along the way, which expectSameTree allows.
    expectSameTree(tree, fromData);

    // Through JSON text (indented, as the preferences file is written).
    JSONSerializationContext jsonWriter;
    DataValue_serialize(&tree, jsonWriter);
    ASSERT_EQ(jsonWriter.status, 0);
    std::optional<std::string> text =
        JSONSerializationContext_writeToString(jsonWriter, JSON_EMIT_INDENTED, nullptr, nullptr);
    ASSERT_TRUE(text);
    std::unique_ptr<JSONDeserializationContext> jsonReader =
        JSONDeserializationContext_createWithString(text->data(), text->size());
    const DataValue fromJSON = DataValue_deserialize(*jsonReader);
    // errorString turns the status into text for the failure message.
    ASSERT_EQ(jsonReader->status, 0) << jsonReader->errorString(jsonReader->status);
    expectSameTree(tree, fromJSON);
}

TEST(DataValueSerialization, JSONFormOfATable) {
    const DataValue tree = valueCreateHashTable(
        hashCreateWithKeysAndValues({{"a", valueCreateBoolean(true)},
                                     {"b", valueCreateString("x", DATA_VALUE_MEASURE_LENGTH, true, true)}}));
    JSONSerializationContext writer;
    DataValue_serialize(&tree, writer);
    // A hash table gives its keys in bucket order, so the expected text follows hashGetKeys rather
    // than a fixed order of "a" and "b".
    const std::vector<const char*> keys = hashGetKeys(*tree.value.hashTable, nullptr);
    // A table is written as ["structure", [key, type name, value, ...]], with flat triples and no
    // nesting per member.
    std::string expected = "[\"structure\",[";
    for (const char* key : keys) {
        // A comma goes before every triple except the first, which directly follows the opening
        // bracket.
        if (expected.back() != '[') {
            expected += ",";
        }
        expected += std::strcmp(key, "a") == 0 ? "\"a\",\"DATA_TYPE_BOOLEAN\",true"
                                               : "\"b\",\"DATA_TYPE_STRING\",\"x\"";
    }
    expected += "]]";
    EXPECT_EQ(
        JSONSerializationContext_writeToString(writer, JSON_EMIT_COMPACT, nullptr, nullptr).value_or(""),
        expected);
}

TEST(DataValueSerialization, NonContainersAndBadInput) {
    const DataValue number = valueCreateInt32(5);
    JSONSerializationContext writer;
    DataValue_serialize(&number, writer);
    // A value that is not a container writes nothing, which leaves an empty array.
    EXPECT_EQ(
        JSONSerializationContext_writeToString(writer, JSON_EMIT_COMPACT, nullptr, nullptr).value_or(""),
        "[]");

    struct Case {
        const char* json;
        int status; // 0: read completes but the result is still false
    };
    // In order: "[]" lacks the container kind; "{}" is an object, not an array; "thing" is not a
    // known kind; DATA_TYPE_NOPE is not a known type name; 300 is beyond the int8 maximum of 127.
    // The next two cases are entries missing their value, which run out of fields. After them, a
    // key must be a string, the unclosed text fails to parse, and the trailing 5 is left unread.
    const Case cases[] = {
        {"[]", SERIALIZATION_ERROR_NO_MORE_FIELDS},
        {"{}", SERIALIZATION_ERROR_WRONG_TYPE},
        {"[\"thing\",[]]", 0},
        {"[\"array\",[\"DATA_TYPE_NOPE\",1]]", SERIALIZATION_ERROR_UNNAMED_ENUM_VALUE},
        {"[\"array\",[\"DATA_TYPE_INT8\",300]]", SERIALIZATION_ERROR_OUT_OF_RANGE},
        {"[\"array\",[\"DATA_TYPE_INT8\"]]", SERIALIZATION_ERROR_NO_MORE_FIELDS},
        {"[\"structure\",[\"k\",\"DATA_TYPE_ARRAY\",[\"DATA_TYPE_STRING\"]]]",
         SERIALIZATION_ERROR_NO_MORE_FIELDS},
        {"[\"structure\",[1,\"DATA_TYPE_INT8\",1]]", SERIALIZATION_ERROR_WRONG_TYPE},
        {"[\"array\",[]", JSON_SERIALIZATION_ERROR_PARSE_FAILED},
        {"[\"array\",[],5]", JSON_SERIALIZATION_ERROR_UNREAD_ELEMENTS},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.json);
        std::unique_ptr<JSONDeserializationContext> reader =
            JSONDeserializationContext_createWithString(testCase.json, std::strlen(testCase.json));
        DataValue result = DataValue_deserialize(*reader);
        // Every failed read yields a boolean false rather than an INVALID value.
        EXPECT_EQ(result.type, DATA_TYPE_BOOLEAN);
        EXPECT_FALSE(result.value.boolean);
        EXPECT_EQ(reader->status, testCase.status);
    }
}

TEST(DataValueSerialization, NestedTablesAreOwnedByTheResult) {
    // The UINT64 value is given as a string holding UINT64_MAX, and the blob as text that must
    // decode to the bytes "abc".
    const char* json =
        "[\"structure\",[\"t\",\"DATA_TYPE_HASH_TABLE\",[\"x\",\"DATA_TYPE_UINT64\","
        "\"18446744073709551615\"],\"d\",\"DATA_TYPE_ASSOCIATIVE_ARRAY\",[\"k\",\"DATA_TYPE_BLOB\","
        "\"YWJj\"]]]";
    std::unique_ptr<JSONDeserializationContext> reader =
        JSONDeserializationContext_createWithString(json, std::strlen(json));
    const DataValue result = DataValue_deserialize(*reader);
    ASSERT_EQ(reader->status, 0);
    ASSERT_EQ(result.type, DATA_TYPE_HASH_TABLE);
    EXPECT_TRUE(result.owned);
    const DataValue* nested = hashGet(*result.value.hashTable, "t");
    ASSERT_NE(nested, nullptr);
    EXPECT_TRUE(nested->owned);
    EXPECT_EQ(valueGetUInt64(hashGet(*nested->value.hashTable, "x")), UINT64_MAX);
    size_t length = 0;
    // An associative array is looked up by the first entry under the key.
    const DataValue* blob = associativeArrayGetFirstValueForKey(
        *hashGet(*result.value.hashTable, "d")->value.associativeArray, "k");
    const void* bytes = valueGetBlob(blob, &length);
    EXPECT_EQ(std::string(static_cast<const char*>(bytes), length), "abc");
    // The sanitizer build checks that the nested table goes with the result.
}

TEST(DataValueSerialization, DeepTreesRoundTrip) {
    DataValue root = valueCreateArray(arrayCreate());
    DataArray* current = root.value.array;
    // Builds 20000 nested arrays, each holding only the next one; the innermost is empty.
    for (int depth = 0; depth < 20000; depth++) {
        current = arrayAppend(*current, valueCreateArray(arrayCreate()))->value.array;
    }
    JSONSerializationContext writer;
    DataValue_serialize(&root, writer);
    // The writer's output is taken as a JSONNode tree and read back from that node, without going
    // through text.
    std::unique_ptr<JSONNode> document = JSONSerializationContext_writeToJSONNode(writer);
    ASSERT_TRUE(document);
    std::unique_ptr<JSONDeserializationContext> reader =
        JSONDeserializationContext_createWithJSONNode(document.get());
    const DataValue back = DataValue_deserialize(*reader);
    ASSERT_EQ(reader->status, 0);
    int depth = 0;
    // Each step descends into the single element. The innermost empty array ends the loop, so
    // depth counts the 20000 appended levels.
    for (const DataArray* walk = valueGetArray(&back); arrayGetCount(*walk) == 1; depth++) {
        walk = valueGetArray(arrayGet(*walk, 0));
        ASSERT_NE(walk, nullptr);
    }
    EXPECT_EQ(depth, 20000);
}
