// Parses arbitrary bytes as JSON; every document that parses must emit in all three layouts, and the
// compact text must parse back to the same compact text.
#include "data/JSONNode.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

// A number token too large for a double parses as infinity, which is then written as inf: the one way
// a parsed document can emit text that does not parse again.
bool hasNonFiniteNumber(const JSONNode& root) {
    std::vector<const JSONNode*> pending{&root};
    while (!pending.empty()) {
        const JSONNode* node = pending.back();
        pending.pop_back();
        if (node->type == JSON_TYPE_NUMBER && !std::isfinite(node->value.number)) {
            return true;
        }
        for (const JSONNode& child : node->subitems) {
            pending.push_back(&child);
        }
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    JSONParserError error;
    std::unique_ptr<JSONNode> root = JSONParser_loadString(data, size, &error);
    if (!root) {
        if (error.charIndex > size) {
            std::abort();
        }
        return 0;
    }
    std::optional<std::string> compact = JSONEmitter_writeString(*root, JSON_EMIT_COMPACT, nullptr, nullptr);
    if (!compact || !JSONEmitter_writeString(*root, JSON_EMIT_SPACED, nullptr, nullptr) ||
        !JSONEmitter_writeString(*root, JSON_EMIT_INDENTED, nullptr, nullptr)) {
        std::abort();
    }
    if (hasNonFiniteNumber(*root)) {
        return 0;
    }
    std::unique_ptr<JSONNode> again = JSONParser_loadString(compact->data(), compact->size(), nullptr);
    if (!again) {
        std::abort();
    }
    std::optional<std::string> compactAgain =
        JSONEmitter_writeString(*again, JSON_EMIT_COMPACT, nullptr, nullptr);
    if (!compactAgain || *compactAgain != *compact) {
        std::abort();
    }
    return 0;
}
