/*
 * Resolves a draw event's frame time, reading the shell clock when the event carries no data.
 */
#include "platform/ScreenEvents.h"

#include "platform/Shell.h"

double ScreenEvents_frameTime(const void* drawEventData) {
    // Any non-null data is read as a DrawEventData, so only "draw" payloads belong here.
    return drawEventData != nullptr ? static_cast<const DrawEventData*>(drawEventData)->frameTime
                                    : Shell_getCurrentTime();
}
