/*
 * Keeps named DataValues in an owned hash table and announces each change on the store's
 * dispatcher before updating the table, so listeners see the old and new values together. Import
 * is a run of sets, so every imported key is announced too; export hands out a copy of the table.
 * Boolean reads fall back to the defaults table whenever the stored value is absent or of another
 * type, and the path helper builds a location under the user's home.
 */
#include "data/Preferences.h"

#include "framework/StringUtilities.h"

#include <cstdlib>
#include <cstring>

Preferences::Preferences() : values(hashCreate()) {}

std::unique_ptr<Preferences> Preferences_create() {
    return std::make_unique<Preferences>();
}

void Preferences_set(Preferences& preferences, const char* name, const DataValue& value) {
    PreferencesEvent event;
    event.name = name;
    event.value = valueBorrow(&value);
    // Looked up before both the dispatch and the hashSet below, so the event carries the value
    // that is about to be replaced.
    const DataValue* previous = hashGet(*preferences.values, name);
    if (previous != nullptr) {
        event.previousValue = valueBorrow(previous);
    } else {
        // All zero, with the new value's type; it owns nothing.
        event.previousValue.type = value.type;
    }
    // Dispatch comes before the store, so a listener that calls Preferences_get during the event
    // still sees the previous value.
    EventDispatcher_dispatchEvent(preferences.eventDispatcher,
                                  Atom_fromString("PREFERENCES_EVENT_VALUE_CHANGED"), &event);
    // A value that only borrows its payload (the session's table of imported sets) is duplicated too, so
    // the store never refers into what it does not own.
    hashSet(*preferences.values, name, valueCopyOwned(&value));
}

const DataValue* Preferences_get(const Preferences& preferences, const char* name) {
    return hashGet(static_cast<const HashTable&>(*preferences.values), name);
}

void Preferences_import(Preferences& preferences, const HashTable& table) {
    size_t count = 0;
    for (const char* key : hashGetKeys(table, &count)) {
        const DataValue* value = hashGet(table, key);
        // A key whose lookup yields null is skipped rather than passed on as a value.
        if (value != nullptr) {
            Preferences_set(preferences, key, *value);
        }
    }
}

std::unique_ptr<HashTable> Preferences_export(const Preferences& preferences) {
    return hashCopy(*preferences.values);
}

namespace {

int Preferences_getFilePathPrivate(const char* fileName, char* buffer, size_t size) {
    const char* home = std::getenv("HOME");
    // An unset or empty HOME leaves an empty string in the buffer when it has room and answers -1.
    // With HOME=/home/u and "prefs.json" the result is /home/u/.config/prefs.json.
    if (home == nullptr || home[0] == '\0') {
        if (size > 0) {
            buffer[0] = '\0';
        }
        return -1;
    }
    return snprintf_safe(buffer, size, "%s/.config/%s", home, fileName);
}

} // namespace

int Preferences_getFilePath(const char* fileName, char* buffer, size_t size) {
    return Preferences_getFilePathPrivate(fileName, buffer, size);
}

bool Preferences_booleanDefault(const char* name) {
    for (const PreferencesBooleanDefault& preference : PREFERENCES_BOOLEAN_DEFAULTS) {
        if (std::strcmp(preference.key, name) == 0) {
            return preference.value;
        }
    }
    return false;
}

bool Preferences_getBoolean(const Preferences& preferences, const char* name) {
    const DataValue* value = Preferences_get(preferences, name);
    if (value == nullptr || value->type != DATA_TYPE_BOOLEAN) {
        return Preferences_booleanDefault(name);
    }
    return value->value.boolean;
}
