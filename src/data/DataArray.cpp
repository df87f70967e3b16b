/*
 * Wraps the values vector of a DataArray in checked accessors: out-of-range indexes make calls
 * answer null or do nothing. Values are moved in, so each slot owns its value, and arrayCopy
 * deep-copies through valueCopy.
 */
#include "data/DataArray.h"

std::unique_ptr<DataArray> arrayCreate() {
    return std::make_unique<DataArray>();
}

std::unique_ptr<DataArray> _arrayCreateWithValues(std::initializer_list<DataValue> values) {
    std::unique_ptr<DataArray> array = arrayCreate();
    bool first = true;
    for (const DataValue& value : values) {
        // The first value is always kept, even one of type DATA_TYPE_INVALID, so only a later
        // invalid value ends the list. {DataValue()} gives one element.
        if (!first && value.type == DATA_TYPE_INVALID) {
            break;
        }
        arrayAppend(*array, value);
        first = false;
    }
    return array;
}

std::unique_ptr<DataArray> arrayCopy(const DataArray& array) {
    // valueCopy copies nested trees without recursion.
    std::unique_ptr<DataArray> copy = arrayCreate();
    // Reserving the full count up front keeps the copy loop from reallocating.
    copy->values.reserve(array.values.size());
    for (const DataValue& value : array.values) {
        copy->values.push_back(valueCopy(&value));
    }
    return copy;
}

size_t arrayGetCount(const DataArray& array) {
    return array.values.size();
}

DataValue* arrayGet(DataArray& array, size_t index) {
    return index < array.values.size() ? &array.values[index] : nullptr;
}

const DataValue* arrayGet(const DataArray& array, size_t index) {
    return index < array.values.size() ? &array.values[index] : nullptr;
}

DataValue* arrayAppend(DataArray& array, DataValue value) {
    array.values.push_back(std::move(value));
    // The pointer points into the vector, so the next append or insert may move the value it
    // points to.
    return &array.values.back();
}

void arrayInsert(DataArray& array, size_t index, DataValue value) {
    // index equal to the count appends; anything larger is ignored and the moved-in value is
    // released with the parameter.
    if (index <= array.values.size()) {
        array.values.insert(array.values.begin() + static_cast<std::ptrdiff_t>(index), std::move(value));
    }
}

void arrayReplace(DataArray& array, size_t index, DataValue value) {
    if (index < array.values.size()) {
        array.values[index] = std::move(value);
    }
}

void arrayDelete(DataArray& array, size_t index) {
    if (index < array.values.size()) {
        array.values.erase(array.values.begin() + static_cast<std::ptrdiff_t>(index));
    }
}
