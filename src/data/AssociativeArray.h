#pragma once

#include "data/DataValue.h"

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// An ordered list of key/value pairs in which keys may repeat; key i belongs to value i. Keys are owned
// copies; lookups by key are linear and find the first pair.

constexpr size_t ASSOCIATIVE_ARRAY_NOT_FOUND = SIZE_MAX;

struct AssociativeArray {
    std::vector<std::string> keys;
    std::vector<DataValue> values;

    AssociativeArray() = default;
    AssociativeArray(const AssociativeArray&) = delete; // deep copies go through associativeArrayCopy
    AssociativeArray& operator=(const AssociativeArray&) = delete;
    ~AssociativeArray() = default; // the values release what they own
};

std::unique_ptr<AssociativeArray> associativeArrayCreate();
std::unique_ptr<AssociativeArray>
associativeArrayCreateWithKeysAndValues(std::initializer_list<std::pair<const char*, DataValue>> pairs);
std::unique_ptr<AssociativeArray> associativeArrayCopy(const AssociativeArray& array);
size_t associativeArrayGetCount(const AssociativeArray& array);
// Moves the pair in; a repeated key becomes a further pair. A null key stores nothing (the value is
// dropped).
void associativeArrayAppend(AssociativeArray& array, const char* key, DataValue value);
// index at most the count: later pairs move up; otherwise nothing (the value is dropped).
void associativeArrayInsert(AssociativeArray& array, size_t index, const char* key, DataValue value);
// index below the count: old key and value released, the new pair stored; otherwise nothing.
void associativeArrayReplace(AssociativeArray& array, size_t index, const char* key, DataValue value);
void associativeArrayDelete(AssociativeArray& array, size_t index);
// Null when index is not below the count.
const char* associativeArrayGetKeyAtIndex(const AssociativeArray& array, size_t index);
DataValue* associativeArrayGetValueAtIndex(AssociativeArray& array, size_t index);
const DataValue* associativeArrayGetValueAtIndex(const AssociativeArray& array, size_t index);
// First pair whose key equals (strcmp); ASSOCIATIVE_ARRAY_NOT_FOUND / null when none.
size_t associativeArrayGetFirstIndexOfKey(const AssociativeArray& array, const char* key);
DataValue* associativeArrayGetFirstValueForKey(AssociativeArray& array, const char* key);
const DataValue* associativeArrayGetFirstValueForKey(const AssociativeArray& array, const char* key);
