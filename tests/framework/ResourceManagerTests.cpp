/*
 * Tests the reference-counted ResourceManager through two handler types registered for each test:
 * "thing" creates a named object, and "pair" references two things while it loads and releases
 * them while it unloads. Every load, failed load and unload goes into the harness log, so tests
 * check which calls happen and their order against the manager's records. The tests cover repeat
 * references sharing one load, the last release unloading, nested loads, failed loads, duplicate
 * handler registration, ready-made resources and typed lookup.
 */
#include "framework/ResourceManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A resource that records its own load and unload in a shared log.
struct Thing : VarnObject {
    // Logged on unload, and for a pair split again at '+' to find the parts it must release.
    std::string name;
};

// A "pair" resource references the two "thing" resources named by splitting its name at '+', the way
// a font holds its atlas and an atlas its texture.
struct Harness {
    // The handlers get this harness as context, which lets a pair handler call back into the same
    // manager; failLoads makes thing loads return null.
    ResourceManager manager;
    std::vector<std::string> log;
    bool failLoads = false;
};

std::unique_ptr<VarnObject> loadThing(const char* name, void* context) {
    auto& harness = *static_cast<Harness*>(context);
    if (harness.failLoads) {
        harness.log.push_back("fail " + std::string(name));
        return nullptr;
    }
    harness.log.push_back("load " + std::string(name));
    auto thing = std::make_unique<Thing>();
    thing->name = name;
    return thing;
}

// The handler receives ownership, so the object is destroyed when resource goes out of scope at
// the end.
void unloadThing(std::unique_ptr<VarnObject> resource, void* context) {
    auto& harness = *static_cast<Harness*>(context);
    harness.log.push_back("unload " + static_cast<Thing*>(resource.get())->name);
}

// Both parts are referenced before the pair logs its own load, so "x+y" logs "load x" and "load y"
// first when they were not already loaded. Without a '+', find gives npos, both substrings are the
// whole name, and the same thing is referenced twice.
std::unique_ptr<VarnObject> loadPair(const char* name, void* context) {
    auto& harness = *static_cast<Harness*>(context);
    std::string text = name;
    size_t plus = text.find('+');
    harness.manager.referenceResource("thing", text.substr(0, plus).c_str());
    harness.manager.referenceResource("thing", text.substr(plus + 1).c_str());
    harness.log.push_back("load " + text);
    auto pair = std::make_unique<Thing>();
    pair->name = text;
    return pair;
}

// Parts are released before the pair logs, so a part whose count reaches zero logs its unload
// ahead of the pair's.
void unloadPair(std::unique_ptr<VarnObject> resource, void* context) {
    auto& harness = *static_cast<Harness*>(context);
    std::string text = static_cast<Thing*>(resource.get())->name;
    size_t plus = text.find('+');
    harness.manager.releaseResource("thing", text.substr(0, plus).c_str());
    harness.manager.releaseResource("thing", text.substr(plus + 1).c_str());
    harness.log.push_back("unload " + text);
}

struct ResourceManagerFixture : ::testing::Test {
    Harness harness;
    // SetUp runs before each test, so every test starts with a fresh harness holding these two
    // handlers.
    void SetUp() override {
        harness.manager.addTypeHandler("thing", loadThing, unloadThing, &harness);
        harness.manager.addTypeHandler("pair", loadPair, unloadPair, &harness);
    }
};

} // namespace

TEST_F(ResourceManagerFixture, ReferencesLoadOnceAndTheLastReleaseUnloads) {
    ResourceManager& manager = harness.manager;
    VarnObject* first = manager.referenceResource("thing", "a");
    VarnObject* second = manager.referenceResource("thing", "a");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_EQ(ResourceManager_referenceCount(manager, "thing", "a"), 2u);
    // The same name under another type is another resource.
    EXPECT_EQ(manager.referenceResource("other", "a"), nullptr);

    // The first release only drops the count from 2 to 1, and nothing is unloaded.
    manager.releaseResource("thing", "a");
    EXPECT_EQ(harness.log, (std::vector<std::string>{"load a"}));
    manager.releaseResource("thing", "a");
    EXPECT_EQ(harness.log, (std::vector<std::string>{"load a", "unload a"}));
    // The last release unloads the object and removes the record itself.
    EXPECT_TRUE(manager.resources.empty());

    // Releasing what is not loaded, or an unknown type, changes nothing.
    manager.releaseResource("thing", "a");
    manager.releaseResource("nothing", "a");
    EXPECT_EQ(harness.log.size(), 2u);
}

TEST_F(ResourceManagerFixture, DependentResourcesFollowTheirHoldersAndRecordsKeepOrder) {
    ResourceManager& manager = harness.manager;
    manager.referenceResource("thing", "z");
    manager.referenceResource("pair", "x+y");
    manager.referenceResource("thing", "x"); // held elsewhere too
    // The parts are recorded during the pair's load, before the pair's own record, giving z, x, y,
    // x+y; the extra reference raises x's count to 2.
    ASSERT_EQ(manager.resources.size(), 4u);
    EXPECT_EQ(manager.resources[1].name, "x");
    EXPECT_EQ(manager.resources[2].name, "y");
    EXPECT_EQ(manager.resources[3].name, "x+y");

    harness.log.clear();
    manager.releaseResource("pair", "x+y");
    // Releasing the pair drops x from 2 to 1 and y from 1 to 0, so only y unloads; removing
    // records keeps the rest in their earlier order.
    EXPECT_EQ(harness.log, (std::vector<std::string>{"unload y", "unload x+y"}));
    ASSERT_EQ(manager.resources.size(), 2u);
    EXPECT_EQ(manager.resources[0].name, "z");
    EXPECT_EQ(manager.resources[1].name, "x");
    EXPECT_EQ(manager.resources[1].referenceCount, 1u);
}

TEST_F(ResourceManagerFixture, FailedLoadsAreRetriedAndHandlersKeepTheFirstRegistration) {
    ResourceManager& manager = harness.manager;
    harness.failLoads = true;
    // A failed load leaves no record, so the next reference calls the loader again.
    EXPECT_EQ(manager.referenceResource("thing", "a"), nullptr);
    EXPECT_TRUE(manager.resources.empty());
    harness.failLoads = false;
    EXPECT_NE(manager.referenceResource("thing", "a"), nullptr);
    EXPECT_EQ(harness.log, (std::vector<std::string>{"fail a", "load a"}));

    // A second handler for a known type is ignored: the list still has two entries and the first
    // load function.
    manager.addTypeHandler("thing", nullptr, nullptr, nullptr);
    ASSERT_EQ(manager.typeHandlers.size(), 2u);
    EXPECT_EQ(manager.typeHandlers[0].load, loadThing);

    // A type without a load function only serves resources added ready-made.
    manager.addTypeHandler("manual", nullptr, nullptr, nullptr);
    // With no load function, a reference finds nothing to make. addResource stores the object as
    // given, a second add under the same name keeps the first, and a type with no handler stores
    // nothing.
    EXPECT_EQ(manager.referenceResource("manual", "m"), nullptr);
    auto made = std::make_unique<Thing>();
    Thing* madePointer = made.get();
    manager.addResource("manual", "m", std::move(made));
    manager.addResource("manual", "m", std::make_unique<Thing>()); // already present: ignored
    manager.addResource("unregistered", "m", std::make_unique<Thing>());
    EXPECT_EQ(manager.referenceResource("manual", "m"), madePointer);
    // After the ready-made add and one successful reference, the count is 2.
    EXPECT_EQ(ResourceManager_referenceCount(manager, "manual", "m"), 2u);
    EXPECT_EQ(manager.referenceResource("unregistered", "m"), nullptr);
}

TEST_F(ResourceManagerFixture, TypedReferenceRefusesAnotherType) {
    struct Other : VarnObject {};
    // Asking for the wrong type returns null and leaves no record held; the right type then loads
    // normally.
    EXPECT_EQ(ResourceManager_referenceResourceAs<Other>(harness.manager, "thing", "a"), nullptr);
    EXPECT_TRUE(harness.manager.resources.empty());
    EXPECT_NE(ResourceManager_referenceResourceAs<Thing>(harness.manager, "thing", "a"), nullptr);
}
