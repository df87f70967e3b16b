#include "data/DataArray.h"

DataArray::~DataArray() {
    for (DataValue& value : values) {
        valueDispose(&value);
    }
}

std::unique_ptr<DataArray> arrayCreate() {
    return std::make_unique<DataArray>();
}

std::unique_ptr<DataArray> _arrayCreateWithValues(std::initializer_list<DataValue> values) {
    std::unique_ptr<DataArray> array = arrayCreate();
    bool first = true;
    for (const DataValue& value : values) {
        if (!first && value.type == DATA_TYPE_INVALID) {
            break;
        }
        arrayAppend(*array, value);
        first = false;
    }
    return array;
}

std::unique_ptr<DataArray> arrayCopy(const DataArray& array) {
    DataValue source = valueCreateArray(const_cast<DataArray*>(&array), true, false);
    DataValue copy = valueCopy(&source);
    return std::unique_ptr<DataArray>(copy.value.array);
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
    array.values.push_back(value);
    return &array.values.back();
}

void arrayInsert(DataArray& array, size_t index, DataValue value) {
    if (index <= array.values.size()) {
        array.values.insert(array.values.begin() + static_cast<std::ptrdiff_t>(index), value);
    }
}

void arrayReplace(DataArray& array, size_t index, DataValue value) {
    if (index < array.values.size()) {
        valueDispose(&array.values[index]);
        array.values[index] = value;
    }
}

void arrayDelete(DataArray& array, size_t index) {
    if (index < array.values.size()) {
        valueDispose(&array.values[index]);
        array.values.erase(array.values.begin() + static_cast<std::ptrdiff_t>(index));
    }
}
