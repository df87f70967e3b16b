/*
 * Manages the keys and values vectors of an AssociativeArray as two parallel lists that must stay
 * the same length, with key i belonging to value i. Append, insert, replace and delete each change
 * both vectors at the same index. Append, insert and replace do nothing when the key is null, and
 * insert, replace and delete do nothing when the index is out of range. Lookups by key scan from
 * index 0 with strcmp, so the first matching pair wins. Answered value pointers point into the
 * values vector and hold only until a pair is added or removed.
 */
#include "data/AssociativeArray.h"

#include <cstring>

std::unique_ptr<AssociativeArray> associativeArrayCreate() {
    return std::make_unique<AssociativeArray>();
}

std::unique_ptr<AssociativeArray>
associativeArrayCreateWithKeysAndValues(std::initializer_list<std::pair<const char*, DataValue>> pairs) {
    std::unique_ptr<AssociativeArray> array = associativeArrayCreate();
    for (const auto& [key, value] : pairs) {
        // A null key ends the list: this pair and all later ones are left out, and the pairs
        // before it are kept.
        if (key == nullptr) {
            break;
        }
        associativeArrayAppend(*array, key, value); // the list's values are const: each is copied
    }
    return array;
}

std::unique_ptr<AssociativeArray> associativeArrayCopy(const AssociativeArray& array) {
    // valueCopy copies nested trees without recursion.
    std::unique_ptr<AssociativeArray> copy = associativeArrayCreate();
    // The keys are std::string, so this copies their characters, and the copy shares no storage
    // with the source.
    copy->keys = array.keys;
    // Reserving the full count up front means the loop below never reallocates.
    copy->values.reserve(array.values.size());
    for (const DataValue& value : array.values) {
        copy->values.push_back(valueCopy(&value));
    }
    return copy;
}

size_t associativeArrayGetCount(const AssociativeArray& array) {
    return array.values.size();
}

void associativeArrayAppend(AssociativeArray& array, const char* key, DataValue value) {
    if (key == nullptr) {
        return;
    }
    array.keys.emplace_back(key);
    array.values.push_back(std::move(value));
}

void associativeArrayInsert(AssociativeArray& array, size_t index, const char* key, DataValue value) {
    if (key == nullptr || index > array.values.size()) {
        return;
    }
    // Inserting at the same index in both vectors keeps key i paired with value i; index equal to
    // the count appends.
    array.keys.emplace(array.keys.begin() + static_cast<std::ptrdiff_t>(index), key);
    array.values.insert(array.values.begin() + static_cast<std::ptrdiff_t>(index), std::move(value));
}

void associativeArrayReplace(AssociativeArray& array, size_t index, const char* key, DataValue value) {
    if (key == nullptr || index >= array.values.size()) {
        return;
    }
    // Assigning a const char* to the std::string copies the characters, so the caller's key may be
    // freed afterwards.
    array.keys[index] = key;
    array.values[index] = std::move(value);
}

void associativeArrayDelete(AssociativeArray& array, size_t index) {
    if (index >= array.values.size()) {
        return;
    }
    // Both erases use the same index, so the pairs after it each move down one and stay matched.
    array.keys.erase(array.keys.begin() + static_cast<std::ptrdiff_t>(index));
    array.values.erase(array.values.begin() + static_cast<std::ptrdiff_t>(index));
}

const char* associativeArrayGetKeyAtIndex(const AssociativeArray& array, size_t index) {
    // Checking against keys.size() is enough, because it always equals values.size().
    return index < array.keys.size() ? array.keys[index].c_str() : nullptr;
}

DataValue* associativeArrayGetValueAtIndex(AssociativeArray& array, size_t index) {
    return index < array.values.size() ? &array.values[index] : nullptr;
}

const DataValue* associativeArrayGetValueAtIndex(const AssociativeArray& array, size_t index) {
    return index < array.values.size() ? &array.values[index] : nullptr;
}

size_t associativeArrayGetFirstIndexOfKey(const AssociativeArray& array, const char* key) {
    // A null key is answered as not found here, so strcmp below never receives null.
    if (key == nullptr) {
        return ASSOCIATIVE_ARRAY_NOT_FOUND;
    }
    for (size_t index = 0; index < array.keys.size(); index++) {
        // With repeated keys the loop stops at the lowest index. For keys {a, b, a}, looking up a
        // answers 0.
        if (std::strcmp(array.keys[index].c_str(), key) == 0) {
            return index;
        }
    }
    return ASSOCIATIVE_ARRAY_NOT_FOUND;
}

DataValue* associativeArrayGetFirstValueForKey(AssociativeArray& array, const char* key) {
    const size_t index = associativeArrayGetFirstIndexOfKey(array, key);
    // The index is either NOT_FOUND or below the count, so indexing is in range.
    return index != ASSOCIATIVE_ARRAY_NOT_FOUND ? &array.values[index] : nullptr;
}

const DataValue* associativeArrayGetFirstValueForKey(const AssociativeArray& array, const char* key) {
    const size_t index = associativeArrayGetFirstIndexOfKey(array, key);
    return index != ASSOCIATIVE_ARRAY_NOT_FOUND ? &array.values[index] : nullptr;
}
