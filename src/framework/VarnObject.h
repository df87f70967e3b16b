#pragma once

// The common polymorphic base of every object type. Ownership is expressed by the owner's type
// (a std::unique_ptr or a member by value), so there is no allocated flag; the destructor is dispose.
struct VarnObject {
    VarnObject() = default;
    VarnObject(const VarnObject&) = default;
    VarnObject& operator=(const VarnObject&) = default;
    virtual ~VarnObject() = default;
};
