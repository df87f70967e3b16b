#pragma once

#include "data/DataValue.h"
#include "framework/EventDispatcher.h"

#include <cstddef>
#include <memory>

// A named store of DataValues that announces every change on its own dispatcher.
struct Preferences : VarnObject {
    std::unique_ptr<HashTable> values; // owns a copy of every stored value
    EventDispatcher eventDispatcher;   // dispatches "PREFERENCES_EVENT_VALUE_CHANGED"

    Preferences();
};

// The payload of "PREFERENCES_EVENT_VALUE_CHANGED", passed by address.
// Both values borrow: they are valid during the dispatch only.
struct PreferencesEvent {
    const char* name = nullptr; // the key exactly as the caller passed it
    DataValue value;            // the new value as the caller passed it
    DataValue previousValue;    // the stored value before, or a zero value of the new value's type
};

std::unique_ptr<Preferences> Preferences_create();
// Announces the change, then stores a deep copy that owns all it holds; the caller keeps its value.
void Preferences_set(Preferences& preferences, const char* name, const DataValue& value);
// The stored value (owned by the store), or nullptr.
const DataValue* Preferences_get(const Preferences& preferences, const char* name);
// Preferences_set for every key of the table, in the table's key order.
void Preferences_import(Preferences& preferences, const HashTable& table);
// A deep copy of the whole store.
std::unique_ptr<HashTable> Preferences_export(const Preferences& preferences);
// "$HOME/.config/<fileName>" into the buffer; answers what the formatting answered (-1 without a home).
int Preferences_getFilePath(const char* fileName, char* buffer, size_t size);

// The boolean settings with the values they hold until the preferences file says otherwise: the one
// table of their defaults, which the session stores at start and every reader falls back to.
struct PreferencesBooleanDefault {
    const char* key;
    bool value;
};
constexpr PreferencesBooleanDefault PREFERENCES_BOOLEAN_DEFAULTS[] = {
    {"play_sound", true},  {"play_music", true},    {"integer_scale", false},   {"linear_filter", false},
    {"fullscreen", false}, {"vsync_window", false}, {"vsync_fullscreen", true},
};
// The default of a boolean setting of that table; false for any other key.
bool Preferences_booleanDefault(const char* name);
// The one reader of the boolean settings: the stored boolean, or the setting's default when the value is
// absent or not a boolean (a hand-edited 1 or "yes" reads as the default, wherever it is read).
bool Preferences_getBoolean(const Preferences& preferences, const char* name);
