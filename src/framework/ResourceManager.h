#pragma once

#include "framework/VarnObject.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Makes the resource of that name, or nothing when it cannot be loaded.
using ResourceLoadFunction = std::unique_ptr<VarnObject> (*)(const char* resourceName, void* context);
// Takes the resource back when its last reference goes: releases whatever the resource itself
// referenced, then lets the resource go.
using ResourceUnloadFunction = void (*)(std::unique_ptr<VarnObject> resource, void* context);

struct ResourceTypeHandler {
    std::string typeName;
    ResourceLoadFunction load = nullptr;
    ResourceUnloadFunction unload = nullptr;
    void* context = nullptr;
};

struct ResourceRecord {
    std::string typeName;
    std::string name;
    std::unique_ptr<VarnObject> resource;
    uint32_t referenceCount = 0;
};

// A cache keyed by (type name, resource name) with reference counting. A pair occurs at most once in
// resources and every record holds at least one reference.
struct ResourceManager : VarnObject {
    std::vector<ResourceTypeHandler> typeHandlers; // in registration order
    std::vector<ResourceRecord> resources;         // in load order

    ResourceManager() = default;
    ResourceManager(const ResourceManager&) = delete;
    ResourceManager& operator=(const ResourceManager&) = delete;
    // Resources still loaded are destroyed without running their unload functions (later loads first).
    ~ResourceManager() override;

    // The operations below call the ResourceManager_ functions of the same name.
    virtual void addTypeHandler(const char* typeName, ResourceLoadFunction load,
                                ResourceUnloadFunction unload, void* context);
    virtual void addResource(const char* typeName, const char* resourceName,
                             std::unique_ptr<VarnObject> resource);
    virtual VarnObject* referenceResource(const char* typeName, const char* resourceName);
    virtual void releaseResource(const char* typeName, const char* resourceName);
};

std::unique_ptr<ResourceManager> ResourceManager_create();

// Registering a type name a second time changes nothing: the first registration stays.
void ResourceManager_addTypeHandler(ResourceManager& manager, const char* typeName, ResourceLoadFunction load,
                                    ResourceUnloadFunction unload, void* context);
// Inserts a ready-made resource with one reference; nothing for an unknown type or a pair already present.
void ResourceManager_addResource(ResourceManager& manager, const char* typeName, const char* resourceName,
                                 std::unique_ptr<VarnObject> resource);
// The cached resource with one more reference, or a freshly loaded one with a first reference.
// Nothing when the type is unknown or the load fails; a failed load is not remembered.
VarnObject* ResourceManager_referenceResource(ResourceManager& manager, const char* typeName,
                                              const char* resourceName);
// Drops one reference; the last one unloads the resource. Unknown pairs are ignored.
void ResourceManager_releaseResource(ResourceManager& manager, const char* typeName,
                                     const char* resourceName);

// The current reference count of a pair, 0 when it is not loaded.
uint32_t ResourceManager_referenceCount(const ResourceManager& manager, const char* typeName,
                                        const char* resourceName);

// referenceResource with the resource's type checked: nothing when it is not a T (the reference is
// then not taken).
template <class T>
T* ResourceManager_referenceResourceAs(ResourceManager& manager, const char* typeName,
                                       const char* resourceName) {
    VarnObject* resource = manager.referenceResource(typeName, resourceName);
    T* typed = dynamic_cast<T*>(resource);
    if (resource != nullptr && typed == nullptr) {
        manager.releaseResource(typeName, resourceName);
    }
    return typed;
}
