#include "data/JSONNode.h"

#include "data/JSONInternal.h"
#include "data/UTFUtilities.h"
#include "framework/AutoFreePool.h"
#include "framework/FileUtilities.h"

#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <locale.h>
#include <utility>

// ---------------------------------------------------------------------------------------------------
// Nodes

std::unique_ptr<char[]> copyTerminated(const char* bytes, size_t length) {
    // The buffer is left uninitialized because every byte is written below; bytes is not read when
    // length is 0, so an empty copy is a single NUL, and length 3 gives 4 bytes ending in NUL.
    std::unique_ptr<char[]> copy = std::make_unique_for_overwrite<char[]>(length + 1);
    if (length != 0) {
        std::memcpy(copy.get(), bytes, length);
    }
    copy[length] = '\0';
    return copy;
}

namespace {

// Copies everything except subitems; a null key or string stays null rather than becoming empty,
// and count is copied as stored rather than recomputed from the vector.
void copyScalars(const JSONNode& source, JSONNode& destination) {
    destination.type = source.type;
    destination.key = source.key ? copyTerminated(source.key.get(), source.keyLength) : nullptr;
    destination.keyLength = source.keyLength;
    destination.stringLength = source.stringLength;
    destination.value.number = source.value.number;
    destination.value.boolean = source.value.boolean;
    destination.value.string =
        source.value.string ? copyTerminated(source.value.string.get(), source.stringLength) : nullptr;
    destination.value.count = source.value.count;
}

// Breadth of the tree is handled by the vectors, depth by an explicit work list.
void copyTree(const JSONNode& source, JSONNode& destination) {
    copyScalars(source, destination);
    // Clearing first drops whatever tree destination held, so each slot that resize creates below
    // starts empty.
    destination.subitems.clear();
    std::vector<std::pair<const JSONNode*, JSONNode*>> pending;
    pending.emplace_back(&source, &destination);
    while (!pending.empty()) {
        // Destination pointers stay valid because each destination vector is resized once, before
        // any pointer into it is queued.
        const auto [from, to] = pending.back();
        pending.pop_back();
        to->subitems.resize(from->subitems.size());
        for (size_t index = 0; index < from->subitems.size(); index++) {
            copyScalars(from->subitems[index], to->subitems[index]);
            // Leaves are not queued, so the work list holds only nodes that have children.
            if (!from->subitems[index].subitems.empty()) {
                pending.emplace_back(&from->subitems[index], &to->subitems[index]);
            }
        }
    }
}

} // namespace

JSONNode::JSONNode(const JSONNode& other) {
    copyTree(other, *this);
}

JSONNode& JSONNode::operator=(const JSONNode& other) {
    // The copy is built before it is moved in, so *this is unchanged if copying throws; the check
    // skips copying a node onto itself.
    if (this != &other) {
        JSONNode copy(other);
        *this = std::move(copy);
    }
    return *this;
}

JSONNode& JSONNode::operator=(JSONNode&& other) noexcept = default;

JSONNode::~JSONNode() {
    // Leaves return without allocating the work list.
    if (subitems.empty()) {
        return;
    }
    // Detach every grandchild list before its parent list is destroyed, so no destructor below this one
    // finds a non-empty list and the depth of the tree costs no call stack.
    std::vector<std::vector<JSONNode>> pending;
    pending.push_back(std::move(subitems));
    while (!pending.empty()) {
        // The list is moved out before the pop so it stays alive for the loop; it is destroyed at
        // the end of each iteration, after its children's lists have been queued.
        std::vector<JSONNode> list = std::move(pending.back());
        pending.pop_back();
        for (JSONNode& child : list) {
            if (!child.subitems.empty()) {
                pending.push_back(std::move(child.subitems));
            }
        }
    }
}

void JSONNode_disposeContents(JSONNode& node) {
    // Assigning a fresh node frees the old key, string and subtree and resets type and values to
    // their defaults.
    node = JSONNode();
}

std::unique_ptr<JSONNode> JSONNode_copy(const JSONNode& node) {
    return std::make_unique<JSONNode>(node);
}

void JSONNode_copyContents(const JSONNode& source, JSONNode& destination) {
    destination = source;
}

// Linear scan that returns the first match, so with duplicate keys the later ones are never found;
// a non-object node, a null key or no match gives JSON_SUBITEM_NOT_FOUND.
size_t JSONNode_subitemIndexForKey(const JSONNode& node, const char* key, size_t keyLength) {
    if (node.type != JSON_TYPE_OBJECT || key == nullptr) {
        return JSON_SUBITEM_NOT_FOUND;
    }
    if (keyLength == JSON_KEY_LENGTH_MEASURE) {
        keyLength = std::strlen(key);
    }
    // Bounded by both count and the vector, so a count larger than the vector cannot read past it.
    const size_t count = std::min(node.value.count, node.subitems.size());
    for (size_t index = 0; index < count; index++) {
        const JSONNode& member = node.subitems[index];
        // Members without a key are skipped; when keyLength is given explicitly, comparison is
        // bytewise, so keys containing NUL bytes match exactly.
        if (member.key && member.keyLength == keyLength &&
            std::memcmp(member.key.get(), key, keyLength) == 0) {
            return index;
        }
    }
    return JSON_SUBITEM_NOT_FOUND;
}

void JSONNode_setKey(JSONNode& node, const char* key, size_t keyLength) {
    // The bytes are copied, so the caller keeps ownership of its buffer.
    node.key = copyTerminated(key, keyLength);
    node.keyLength = keyLength;
}

void JSONNode_setString(JSONNode& node, const char* string, size_t stringLength) {
    node.value.string = copyTerminated(string, stringLength);
    node.stringLength = stringLength;
}

JSONNode* JSONNode_appendSubitem(JSONNode& container, JSONNode&& child) {
    // count is set from the vector after each append; the returned pointer becomes invalid if a
    // later append to the same container reallocates.
    container.subitems.push_back(std::move(child));
    container.value.count = container.subitems.size();
    return &container.subitems.back();
}

// ---------------------------------------------------------------------------------------------------
// Escaping

namespace {

struct CountingSink {
    size_t length = 0;
    // The measuring pass counts output bytes without storing them.
    void append(const char*, size_t count) { length += count; }
};

struct BufferSink {
    char* cursor;
    // The writing pass does no bounds check; it depends on the counting pass having sized the
    // buffer for exactly the same appends.
    void append(const char* bytes, size_t count) {
        if (count != 0) {
            std::memcpy(cursor, bytes, count);
            cursor += count;
        }
    }
};

bool isHexDigit(char character) {
    return (character >= '0' && character <= '9') || (character >= 'a' && character <= 'f') ||
           (character >= 'A' && character <= 'F');
}

// One \u escape's four bytes read as sscanf's "%4x" does (so leading blanks, a sign or "0x" are taken as
// that conversion takes them); false when it reads nothing.
bool readEscapeUnit(const char* fourBytes, uint16_t& outUnit) {
    // Four plain hex digits take the fast path, e.g. "00e9" gives 0xE9; four hex digits never
    // exceed 0xFFFF, so the cast loses nothing.
    if (isHexDigit(fourBytes[0]) && isHexDigit(fourBytes[1]) && isHexDigit(fourBytes[2]) &&
        isHexDigit(fourBytes[3])) {
        unsigned value = 0;
        std::from_chars(fourBytes, fourBytes + 4, value, 16);
        outUnit = static_cast<uint16_t>(value);
        return true;
    }
    char text[5] = {fourBytes[0], fourBytes[1], fourBytes[2], fourBytes[3], '\0'};
    unsigned value = 0;
    // Every other input falls back to sscanf; "%4x" reads at most four characters, so the value
    // stays within 16 bits.
    if (std::sscanf(text, "%4x", &value) != 1) {
        return false;
    }
    outUnit = static_cast<uint16_t>(value);
    return true;
}

} // namespace

bool unescapeInto(const char* bytes, size_t length, std::string& out, std::vector<uint16_t>& units) {
    // out is reset, so a reused buffer never carries text from an earlier call.
    out.clear();
    size_t index = 0;
    while (index < length) {
        // memchr finds the next backslash, so each plain run is appended in one piece.
        const char* backslash = static_cast<const char*>(std::memchr(bytes + index, '\\', length - index));
        if (backslash == nullptr) {
            out.append(bytes + index, length - index);
            break;
        }
        const size_t backslashIndex = static_cast<size_t>(backslash - bytes);
        out.append(bytes + index, backslashIndex - index);
        index = backslashIndex + 1;
        if (index >= length) {
            break; // a trailing lone backslash produces nothing
        }
        const char escaped = bytes[index];
        switch (escaped) {
        case 'b':
            out.push_back('\x08');
            index++;
            break;
        case 'f':
            out.push_back('\x0C');
            index++;
            break;
        case 'n':
            out.push_back('\x0A');
            index++;
            break;
        case 'r':
            out.push_back('\x0D');
            index++;
            break;
        case 't':
            out.push_back('\x09');
            index++;
            break;
        case 'u': {
            // A run of adjacent \u escapes is one UTF-16 sequence, so surrogate pairs decode.
            units.clear();
            // cursor advances six bytes per escape, so two adjacent escapes move it 12 bytes past
            // the first backslash, and index resumes there.
            size_t cursor = index - 1; // at the backslash
            while (cursor + 1 < length && bytes[cursor] == '\\' && bytes[cursor + 1] == 'u') {
                if (length - (cursor + 2) < 4) {
                    return false;
                }
                uint16_t unit;
                if (!readEscapeUnit(bytes + cursor + 2, unit)) {
                    return false;
                }
                units.push_back(unit);
                cursor += 6;
            }
            // The run is rejected as a whole when utf16StringIsWellFormed refuses it.
            if (!utf16StringIsWellFormed(units.data(), units.size())) {
                return false;
            }
            // out is grown by the UTF-8 length first, so the conversion writes in place.
            const size_t written = out.size();
            out.resize(written + utf16StringUTF8Length(units.data(), units.size()));
            utf16StringToUTF8StringExtended(units.data(), units.size(), out.data() + written, nullptr);
            index = cursor;
            break;
        }
        default:
            // Any other escaped character stands for itself, e.g. \" gives " and \/ gives /.
            out.push_back(escaped);
            index++;
            break;
        }
    }
    return true;
}

std::unique_ptr<char[]> escapeJSONString(const char* bytes, size_t length, size_t* outLength) {
    // The counting pass sizes the buffer exactly; outLength excludes the terminating NUL.
    CountingSink counter;
    appendEscaped(counter, bytes, length);
    std::unique_ptr<char[]> result = std::make_unique_for_overwrite<char[]>(counter.length + 1);
    BufferSink writer{result.get()};
    appendEscaped(writer, bytes, length);
    result[counter.length] = '\0';
    if (outLength != nullptr) {
        *outLength = counter.length;
    }
    return result;
}

std::unique_ptr<char[]> unescapeJSONString(const char* bytes, size_t length, size_t* outLength) {
    // Returns null on a bad escape and leaves outLength untouched; otherwise the text is copied
    // out of the temporary string with a NUL terminator.
    std::string text;
    std::vector<uint16_t> units;
    if (!unescapeInto(bytes, length, text, units)) {
        return nullptr;
    }
    if (outLength != nullptr) {
        *outLength = text.size();
    }
    return copyTerminated(text.data(), text.size());
}
