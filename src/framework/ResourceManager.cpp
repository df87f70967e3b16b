/*
 * Implements the reference-counted cache. The member functions forward to the free
 * ResourceManager_ functions. Those keep handlers and records in two vectors and search them
 * linearly by string content. A reference either finds a record and counts up, or calls the type's
 * load function and appends a record with count 1. A release counts down and, at zero, removes the
 * record and passes the object to the type's unload function.
 */
#include "framework/ResourceManager.h"

#include <cstring>

ResourceManager::~ResourceManager() {
    // Popping one record at a time fixes the order of destruction: the last appended record goes
    // first.
    while (!resources.empty()) {
        resources.pop_back();
    }
}

void ResourceManager::addTypeHandler(const char* typeName, ResourceLoadFunction load,
                                     ResourceUnloadFunction unload, void* context) {
    ResourceManager_addTypeHandler(*this, typeName, load, unload, context);
}

void ResourceManager::addResource(const char* typeName, const char* resourceName,
                                  std::unique_ptr<VarnObject> resource) {
    ResourceManager_addResource(*this, typeName, resourceName, std::move(resource));
}

VarnObject* ResourceManager::referenceResource(const char* typeName, const char* resourceName) {
    return ResourceManager_referenceResource(*this, typeName, resourceName);
}

void ResourceManager::releaseResource(const char* typeName, const char* resourceName) {
    ResourceManager_releaseResource(*this, typeName, resourceName);
}

std::unique_ptr<ResourceManager> ResourceManager_create() {
    return std::make_unique<ResourceManager>();
}

static const ResourceTypeHandler* findHandler(const ResourceManager& manager, const char* typeName) {
    for (const ResourceTypeHandler& handler : manager.typeHandlers) {
        // Compares the stored std::string with the C string by content, not by pointer.
        if (handler.typeName == typeName) {
            return &handler;
        }
    }
    return nullptr;
}

static size_t findRecord(const ResourceManager& manager, const char* typeName, const char* resourceName) {
    for (size_t index = 0; index < manager.resources.size(); index++) {
        const ResourceRecord& record = manager.resources[index];
        if (record.typeName == typeName && record.name == resourceName) {
            return index;
        }
    }
    // SIZE_MAX serves as the not-found index returned to every caller.
    return SIZE_MAX;
}

void ResourceManager_addTypeHandler(ResourceManager& manager, const char* typeName, ResourceLoadFunction load,
                                    ResourceUnloadFunction unload, void* context) {
    // A null name cannot be stored, because the std::string member is built from it.
    if (typeName == nullptr || findHandler(manager, typeName) != nullptr) {
        return;
    }
    // The type name is copied into the handler's string, so the caller's buffer need not outlive
    // this call.
    manager.typeHandlers.push_back(ResourceTypeHandler{typeName, load, unload, context});
}

void ResourceManager_addResource(ResourceManager& manager, const char* typeName, const char* resourceName,
                                 std::unique_ptr<VarnObject> resource) {
    // Requiring a registered handler means every record's type can be looked up again when it is
    // released.
    if (typeName == nullptr || resourceName == nullptr || findHandler(manager, typeName) == nullptr ||
        findRecord(manager, typeName, resourceName) != SIZE_MAX) {
        return;
    }
    // The resource is stored as given, so a null pointer yields a record whose references return
    // nullptr.
    manager.resources.push_back(ResourceRecord{typeName, resourceName, std::move(resource), 1});
}

VarnObject* ResourceManager_referenceResource(ResourceManager& manager, const char* typeName,
                                              const char* resourceName) {
    if (typeName == nullptr || resourceName == nullptr) {
        return nullptr;
    }
    size_t index = findRecord(manager, typeName, resourceName);
    if (index != SIZE_MAX) {
        // A cache hit only counts up; the load function runs once per pair while a record exists.
        manager.resources[index].referenceCount++;
        return manager.resources[index].resource.get();
    }
    const ResourceTypeHandler* handler = findHandler(manager, typeName);
    if (handler == nullptr || handler->load == nullptr) {
        return nullptr;
    }
    // The load may reference other resources, which appends records; nothing of ours is held across it.
    ResourceLoadFunction load = handler->load;
    std::unique_ptr<VarnObject> resource = load(resourceName, handler->context);
    // A failed load leaves no record, so the next reference calls the load function again.
    if (resource == nullptr) {
        return nullptr;
    }
    // The raw pointer is taken before the move, because resource is empty afterwards.
    VarnObject* result = resource.get();
    manager.resources.push_back(ResourceRecord{typeName, resourceName, std::move(resource), 1});
    return result;
}

void ResourceManager_releaseResource(ResourceManager& manager, const char* typeName,
                                     const char* resourceName) {
    if (typeName == nullptr || resourceName == nullptr) {
        return;
    }
    size_t index = findRecord(manager, typeName, resourceName);
    if (index == SIZE_MAX) {
        return;
    }
    ResourceRecord& record = manager.resources[index];
    // The count starts at 1, so a record referenced twice needs two releases to reach zero.
    record.referenceCount--;
    if (record.referenceCount > 0) {
        return;
    }
    // The record leaves the list before unload runs: unloading releases further resources, which
    // removes records and would shift this one's position under us.
    std::unique_ptr<VarnObject> resource = std::move(record.resource);
    manager.resources.erase(manager.resources.begin() + static_cast<std::ptrdiff_t>(index));
    // The handler is found through the caller's typeName, because the erase has invalidated
    // record.
    const ResourceTypeHandler* handler = findHandler(manager, typeName);
    if (handler != nullptr && handler->unload != nullptr) {
        // Without an unload function, the object is destroyed when resource goes out of scope at
        // the end of this call.
        handler->unload(std::move(resource), handler->context);
    }
}

uint32_t ResourceManager_referenceCount(const ResourceManager& manager, const char* typeName,
                                        const char* resourceName) {
    // Unlike the other functions, this one does not check for null names, so callers must pass
    // non-null ones.
    size_t index = findRecord(manager, typeName, resourceName);
    return index == SIZE_MAX ? 0 : manager.resources[index].referenceCount;
}
