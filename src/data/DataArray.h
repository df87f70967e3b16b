#pragma once

#include "data/DataValue.h"

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <vector>

// An ordered sequence of values; room starts at one value and doubles when full.
struct DataArray {
    std::vector<DataValue> values;

    DataArray() = default;
    DataArray(const DataArray&) = delete; // deep copies go through arrayCopy
    DataArray& operator=(const DataArray&) = delete;
    ~DataArray() = default; // the values release what they own
};

std::unique_ptr<DataArray> arrayCreate();
// Takes the first value, then every following one until a value of type DATA_TYPE_INVALID (an empty
// DataValue()). The list's values are const, so each is copied in.
std::unique_ptr<DataArray> _arrayCreateWithValues(std::initializer_list<DataValue> values);
std::unique_ptr<DataArray> arrayCopy(const DataArray& array);
size_t arrayGetCount(const DataArray& array);
// Null when index is not below the count.
DataValue* arrayGet(DataArray& array, size_t index);
const DataValue* arrayGet(const DataArray& array, size_t index);
// Moves the value in; answers the stored value (valid until the array changes).
DataValue* arrayAppend(DataArray& array, DataValue value);
// index at most the count: later values move up; otherwise nothing (the value is dropped).
void arrayInsert(DataArray& array, size_t index, DataValue value);
// index below the count: the old value is released and replaced; otherwise nothing.
void arrayReplace(DataArray& array, size_t index, DataValue value);
// index below the count: the value is released and later values move down; otherwise nothing.
void arrayDelete(DataArray& array, size_t index);
