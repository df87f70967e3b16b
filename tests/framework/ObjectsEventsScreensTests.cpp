/*
 * Exercises three shared pieces: the Atom table that turns equal texts into one stored address,
 * the EventDispatcher that calls registered handler functions with a context pointer, and the
 * ScreenManager that activates and deactivates screens along named transitions. Atoms are
 * process-wide, so a text passed to Atom_registerStaticAddress must not have been made an atom
 * earlier in the run. Handlers record into a Recorder and screens into a shared log, so each test
 * checks the exact call order.
 */
#include "framework/Atom.h"
#include "framework/EventDispatcher.h"
#include "framework/ScreenManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(Atom, EqualTextsInternToOneAddress) {
    std::string a = "draw";
    std::string b = std::string("dr") + "aw";
    EXPECT_EQ(Atom_fromString(a.c_str()), Atom_fromString(b.c_str()));
    // The atom is a different address from the caller's text, and case matters. A null input gives
    // null, while the empty text is a real, repeatable atom.
    EXPECT_NE(Atom_fromString(a.c_str()), a.c_str());
    EXPECT_NE(Atom_fromString("draw"), Atom_fromString("Draw"));
    EXPECT_EQ(Atom_fromString(nullptr), nullptr);
    Atom empty = Atom_fromString("");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(std::string(empty), "");
    EXPECT_EQ(empty, Atom_fromString(""));
}

// Every atom is looked up again after all 5000 exist, so growing the table must not move text it
// already returned.
TEST(Atom, ManyAtomsStayDistinctAndStable) {
    std::vector<Atom> atoms;
    for (int i = 0; i < 5000; i++) {
        atoms.push_back(Atom_fromString(("atom-" + std::to_string(i)).c_str()));
    }
    for (int i = 0; i < 5000; i++) {
        EXPECT_EQ(atoms[i], Atom_fromString(("atom-" + std::to_string(i)).c_str()));
        EXPECT_EQ(std::string(atoms[i]), "atom-" + std::to_string(i));
    }
}

TEST(Atom, StaticAddressIsTheAtom) {
    static const char text[] = "a static atom text";
    // Registering makes this array itself the atom for its text, so it has to happen before
    // anything interns the same text.
    Atom_registerStaticAddress(text);
    EXPECT_EQ(Atom_fromString("a static atom text"), text);
}

TEST(AtomDeathTest, RegisteringAKnownTextAborts) {
    // Interning the text first makes the later registration abort with the quoted message.
    // EXPECT_DEATH runs that call in a child process, so the abort does not end the test run.
    Atom_fromString("already here");
    static const char again[] = "already here";
    EXPECT_DEATH(Atom_registerStaticAddress(again),
                 "Atom_registerStaticAddress called with string \"already here\"");
}

// Collects one letter per handler call and lets a handler reach the dispatcher it is running in.
struct Recorder {
    std::vector<std::string> calls;
    EventDispatcher* dispatcher = nullptr;
};

// Only recordB returns true, and it is the handler that makes a dispatch report true here.
bool recordA(Atom, void*, void* context) {
    static_cast<Recorder*>(context)->calls.push_back("A");
    return false;
}
bool recordB(Atom, void*, void* context) {
    static_cast<Recorder*>(context)->calls.push_back("B");
    return true;
}
bool recordC(Atom, void*, void* context) {
    static_cast<Recorder*>(context)->calls.push_back("C");
    return false;
}
// Changes the draw handlers in the middle of a dispatch, removing recordC and adding another
// recordA, to show that the list being walked is a copy taken before the first handler ran.
bool unregisterCAndRegisterA(Atom eventID, void*, void* context) {
    auto* recorder = static_cast<Recorder*>(context);
    recorder->calls.push_back("U");
    EventDispatcher_unregisterForEvent(*recorder->dispatcher, eventID, recordC, context);
    EventDispatcher_registerForEvent(*recorder->dispatcher, eventID, recordA, context);
    return false;
}

TEST(EventDispatcher, DispatchCallsEveryMatchOfACopyInOrder) {
    auto dispatcher = EventDispatcher_create();
    Recorder recorder;
    recorder.dispatcher = dispatcher.get();
    Atom draw = Atom_fromString("draw");
    EventDispatcher_registerForEvent(*dispatcher, draw, recordA, &recorder);
    EventDispatcher_registerForEvent(*dispatcher, Atom_fromString("key_down"), recordB, &recorder);
    EventDispatcher_registerForEvent(*dispatcher, draw, unregisterCAndRegisterA, &recorder);
    EventDispatcher_registerForEvent(*dispatcher, draw, recordC, &recorder);

    // C is removed by an earlier handler but still hears this event; the A added now does not.
    EXPECT_FALSE(EventDispatcher_dispatchEvent(*dispatcher, draw, nullptr));
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"A", "U", "C"}));

    recorder.calls.clear();
    // The A added during the first dispatch now runs after U, and U adds one more A on each draw
    // dispatch; removing the already removed C does nothing.
    EXPECT_FALSE(EventDispatcher_dispatchEvent(*dispatcher, draw, nullptr));
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"A", "U", "A"}));

    recorder.calls.clear();
    // key_down reaches only recordB, whose true becomes the result; an event with no handlers
    // yields false and calls nothing.
    EXPECT_TRUE(EventDispatcher_dispatchEvent(*dispatcher, Atom_fromString("key_down"), nullptr));
    EXPECT_FALSE(EventDispatcher_dispatchEvent(*dispatcher, Atom_fromString("nobody"), nullptr));
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"B"}));
}

TEST(EventDispatcher, DuplicateRegistrationsAreCalledOnceEachAndRemovedOneAtATime) {
    auto dispatcher = EventDispatcher_create();
    Recorder recorder;
    Atom e = Atom_fromString("e");
    EventDispatcher_registerForEvent(*dispatcher, e, recordA, &recorder);
    EventDispatcher_registerForEvent(*dispatcher, e, recordA, &recorder);
    EventDispatcher_dispatchEvent(*dispatcher, e, nullptr);
    // Two registrations of the same function and context are two entries, and each is called.
    EXPECT_EQ(recorder.calls.size(), 2u);
    // One unregister removes one matching entry; a function with no match is ignored.
    EventDispatcher_unregisterForEvent(*dispatcher, e, recordA, &recorder);
    EventDispatcher_unregisterForEvent(*dispatcher, e, recordB, &recorder); // no match: nothing
    recorder.calls.clear();
    EventDispatcher_dispatchEvent(*dispatcher, e, nullptr);
    EXPECT_EQ(recorder.calls.size(), 1u);
}

// Writes "+name" on activate and "-name" on deactivate into a log shared by all screens, so a test
// sees the order of every change.
struct LoggingScreen : Screen {
    std::string name;
    std::vector<std::string>* log;
    LoggingScreen(std::string name_, std::vector<std::string>* log_) : name(std::move(name_)), log(log_) {}
    void activate() override { log->push_back("+" + name); }
    void deactivate() override { log->push_back("-" + name); }
};

TEST(ScreenManager, TransitionsFollowTheFirstRowAdded) {
    std::vector<std::string> log;
    LoggingScreen x("X", &log), y("Y", &log), z("Z", &log), stranger("S", &log);
    auto manager = ScreenManager_create();
    ScreenManager_addScreen(*manager, &x);
    ScreenManager_addScreen(*manager, &y);
    ScreenManager_addScreen(*manager, &x);
    ScreenManager_addScreen(*manager, &z);
    // Adding x a second time keeps a single entry; adding also sets the screen's screenManager to
    // this manager.
    EXPECT_EQ(manager->screens.size(), 3u);
    EXPECT_EQ(x.screenManager, manager.get());

    ScreenManager_addTransition(*manager, &x, &y, "back");
    ScreenManager_addTransition(*manager, &x, &z, "back");
    ScreenManager_addTransition(*manager, &x, &x, "self");
    ScreenManager_addTransition(*manager, &x, &stranger, "away");
    ScreenManager_addTransition(*manager, &y, &z, "on");
    // Of the five rows, only x to y "back" and y to z "on" are kept. The second "back" from x
    // repeats a pair already added, and the rows to x itself and to the never-added screen are
    // dropped.
    EXPECT_EQ(manager->transitions.size(), 2u);

    ScreenManager_transition(*manager, "back");   // no current screen: nothing
    ScreenManager_setScreen(*manager, &stranger); // never added: nothing
    EXPECT_EQ(manager->currentScreen, nullptr);

    // Setting x twice logs "+X", then "-X" and "+X" again. "away" has no row, "back" moves to Y,
    // the second "back" has no row from Y, and "on" moves to Z.
    ScreenManager_setScreen(*manager, &x);
    ScreenManager_setScreen(*manager, &x);
    ScreenManager_transition(*manager, "away");
    ScreenManager_transition(*manager, "back");
    ScreenManager_transition(*manager, "back"); // no row from Y named back
    ScreenManager_transition(*manager, "on");
    EXPECT_EQ(manager->currentScreen, &z);
    EXPECT_EQ(log, (std::vector<std::string>{"+X", "-X", "+X", "-X", "+Y", "-Y", "+Z"}));
}

} // namespace
