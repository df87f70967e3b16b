/*
 * Builds and draws a screen's sprites, text and quads in two runs of its build function. Each
 * added item advances the pass's vertex and index counts, and addIndexes credits the new indexes
 * to the last batch, which useTexture either reuses or opens. While counting, vertexOut and
 * indexOut hand out null pointers. StreamDraw_draw sizes and maps the buffers from the counted
 * totals, fills them in a second run, and issues one glDrawElements per non-empty batch. A
 * StreamDrawRecording points the two file-level lists at its vectors for its lifetime, so that
 * counting runs append each text and sprite item.
 */
#include "ui/StreamDraw.h"

#include "graphics/GLBitmapFont.h"
#include "graphics/GLTextureAtlas.h"

namespace {

// Set and cleared only by StreamDrawRecording and shared by every pass in the process, so only one
// recording can be active at a time.
std::vector<StreamDrawTextItem>* recordedTexts = nullptr;
std::vector<StreamDrawSpriteItem>* recordedSprites = nullptr;

constexpr unsigned int FLOATS_PER_VERTEX = GL_TEXTURE_ATLAS_FLOATS_PER_COLOR_VERTEX;

// The batch that the next item's indexes belong to.
void useTexture(StreamDrawPass& pass, GLuint textureID) {
    // Same texture as the open batch: the item simply extends it, so ten lines of text in one font
    // make a single batch.
    if (pass.batchCount > 0 && pass.batches[pass.batchCount - 1].textureID == textureID) {
        return;
    }
    // An empty last batch is retargeted rather than left behind, so a setTexture followed by text
    // from another atlas does not waste one of the 32 slots.
    if (pass.batchCount > 0 && pass.batches[pass.batchCount - 1].indexCount == 0) {
        pass.batches[pass.batchCount - 1].textureID = textureID; // nothing drawn with the previous one
        return;
    }
    if (pass.batchCount == STREAM_DRAW_MAX_BATCHES) {
        return; // the last batch takes the rest: wrong texture, but never out of bounds
    }
    StreamDrawBatch& batch = pass.batches[pass.batchCount++];
    batch.textureID = textureID;
    // The new batch covers the indexes added from the current index count onward.
    batch.firstIndex = pass.indexCount;
    batch.indexCount = 0;
}

// before is the index count from before the item, so the difference is the item's share; for
// example, before 12 and after 18 adds 6 to the last batch.
void addIndexes(StreamDrawPass& pass, unsigned int before) {
    if (pass.batchCount == 0) {
        // An item added before any texture is drawn untextured, from its own first index on (the pass has
        // already counted its indexes).
        useTexture(pass, 0);
        pass.batches[0].firstIndex = before;
    }
    pass.batches[pass.batchCount - 1].indexCount += pass.indexCount - before;
}

float* vertexOut(StreamDrawPass& pass) {
    // The offset is in floats: with 4 vertices already written, output starts 32 floats into the
    // mapped buffer.
    return pass.counting ? nullptr
                         : pass.vertices + static_cast<size_t>(pass.vertexCount) * FLOATS_PER_VERTEX;
}

uint16_t* indexOut(StreamDrawPass& pass) {
    return pass.counting ? nullptr : pass.indexes + pass.indexCount;
}

GLuint atlasTextureID(const GLTextureAtlas& atlas) {
    // An atlas without a texture yields 0, which makes the batch untextured.
    return atlas.texture != nullptr ? atlas.texture->textureID : 0;
}

} // namespace

void StreamDraw_setTexture(StreamDrawPass& pass, GLuint textureID) {
    useTexture(pass, textureID);
}

void StreamDraw_addText(StreamDrawPass& pass, const GLBitmapFont& font, const char* text, float emHeight,
                        float x, float y, float relativeOriginX, float relativeOriginY, float red,
                        float green, float blue, float alpha) {
    if (text == nullptr) {
        return;
    }
    // Recording happens only in the counting run, so each item appears once per draw even though
    // build runs twice.
    if (pass.counting && recordedTexts != nullptr) {
        recordedTexts->push_back(
            {text, x, y, emHeight, relativeOriginX, relativeOriginY, red, green, blue, alpha});
    }
    // A font without an atlas leaves the current batch's texture in place.
    if (font.atlas != nullptr) {
        useTexture(pass, atlasTextureID(*font.atlas));
    }
    const unsigned int before = pass.indexCount;
    // The current vertex count is the base for the new indexes, so they point at this item's
    // vertices in the shared buffer.
    GLBitmapFont_getStringVerticesWithColor(font, text, GL_BITMAP_FONT_NUL_TERMINATED, emHeight, x, y,
                                            relativeOriginX, relativeOriginY, red, green, blue, alpha,
                                            GL_UNSIGNED_SHORT, pass.vertexCount, vertexOut(pass),
                                            indexOut(pass), &pass.vertexCount, &pass.indexCount);
    addIndexes(pass, before);
}

void StreamDraw_addSprite(StreamDrawPass& pass, const GLTextureAtlas& atlas, const char* key, float x,
                          float y, float relativeOriginX, float relativeOriginY, float width, float height,
                          float red, float green, float blue, float alpha) {
    if (pass.counting && recordedSprites != nullptr) {
        // A null key is recorded as an empty string, because std::string cannot be built from
        // null.
        recordedSprites->push_back({key != nullptr ? key : "", x, y, width, height, red, green, blue, alpha});
    }
    useTexture(pass, atlasTextureID(atlas));
    const unsigned int before = pass.indexCount;
    GLTextureAtlas_getVerticesWithColor(atlas, key, x, y, relativeOriginX, relativeOriginY, width, height,
                                        red, green, blue, alpha, GL_UNSIGNED_SHORT, pass.vertexCount,
                                        vertexOut(pass), indexOut(pass), &pass.vertexCount, &pass.indexCount);
    addIndexes(pass, before);
}

void StreamDraw_addQuad(StreamDrawPass& pass, float x0, float y0, float x1, float y1, float s0, float t0,
                        float s1, float t1, float red, float green, float blue, float alpha) {
    const unsigned int before = pass.indexCount;
    // While counting, only the counts below advance.
    if (!pass.counting) {
        // The corners go around from (x0, y0) through (x1, y0) and (x1, y1) to (x0, y1), each with
        // its matching texture coordinate.
        const float corners[4][4] = {{x0, y0, s0, t0}, {x1, y0, s1, t0}, {x1, y1, s1, t1}, {x0, y1, s0, t1}};
        float* out = vertexOut(pass);
        for (const auto& corner : corners) {
            const float vertex[FLOATS_PER_VERTEX] = {corner[0], corner[1], corner[2], corner[3],
                                                     red,       green,     blue,      alpha};
            for (float value : vertex) {
                *out++ = value;
            }
        }
        // The indexes use the vertex count from before it is advanced below as their base.
        GLTextureAtlas_writeQuadIndexes(GL_UNSIGNED_SHORT, pass.vertexCount, indexOut(pass));
    }
    pass.vertexCount += GL_TEXTURE_ATLAS_VERTICES_PER_QUAD;
    pass.indexCount += GL_TEXTURE_ATLAS_INDEXES_PER_QUAD;
    // No texture is chosen here, so the quad joins the last batch, or an untextured batch that
    // addIndexes opens.
    addIndexes(pass, before);
}

void StreamDraw_draw(GLuint vertexBufferID, GLuint indexBufferID,
                     void (*build)(StreamDrawPass& pass, void* context), void* context) {
    StreamDrawPass pass;
    build(pass, context);
    // An empty build binds and maps nothing.
    if (pass.indexCount == 0) {
        return;
    }
    const unsigned int vertexCount = pass.vertexCount;
    const unsigned int indexCount = pass.indexCount;

    glBindBuffer(GL_ARRAY_BUFFER, vertexBufferID);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBufferID);
    // The size comes from the counting run: 100 vertices take 100 × 8 × 4 = 3200 bytes.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertexCount) * FLOATS_PER_VERTEX * sizeof(float),
                 nullptr, GL_STREAM_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indexCount) * sizeof(uint16_t), nullptr,
                 GL_STREAM_DRAW);
    auto* vertices = static_cast<float*>(glMapBuffer(GL_ARRAY_BUFFER, GL_WRITE_ONLY));
    auto* indexes = static_cast<uint16_t*>(glMapBuffer(GL_ELEMENT_ARRAY_BUFFER, GL_WRITE_ONLY));
    bool mapped = vertices != nullptr && indexes != nullptr;
    if (mapped) {
        // A fresh pass resets the counts and batches, so the filling run rebuilds them from zero.
        pass = StreamDrawPass{};
        pass.counting = false;
        pass.vertices = vertices;
        pass.indexes = indexes;
        build(pass, context);
        // A build that added more the second time would have written past the buffers' ends before
        // this check; it only guards the draw.
        mapped = pass.vertexCount == vertexCount && pass.indexCount == indexCount;
    }
    // Each buffer that did map is unmapped, even when the other failed.
    if (vertices != nullptr) {
        glUnmapBuffer(GL_ARRAY_BUFFER);
    }
    if (indexes != nullptr) {
        glUnmapBuffer(GL_ELEMENT_ARRAY_BUFFER);
    }
    if (mapped) {
        const GLsizei stride = FLOATS_PER_VERTEX * sizeof(float);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glEnableClientState(GL_COLOR_ARRAY);
        // The byte offsets 0, 8 and 16 within each 32-byte vertex select position, texture
        // coordinate and colour.
        glVertexPointer(2, GL_FLOAT, stride, reinterpret_cast<const void*>(0));
        glTexCoordPointer(2, GL_FLOAT, stride, reinterpret_cast<const void*>(2 * sizeof(float)));
        glColorPointer(4, GL_FLOAT, stride, reinterpret_cast<const void*>(4 * sizeof(float)));
        for (unsigned int i = 0; i < pass.batchCount; i++) {
            const StreamDrawBatch& batch = pass.batches[i];
            if (batch.indexCount == 0) {
                continue;
            }
            if (batch.textureID != 0) {
                glEnable(GL_TEXTURE_2D);
                glBindTexture(GL_TEXTURE_2D, batch.textureID);
            } else {
                glDisable(GL_TEXTURE_2D);
            }
            // The offset into the index buffer is in bytes, 2 per 16-bit index.
            glDrawElements(
                GL_TRIANGLES, static_cast<GLsizei>(batch.indexCount), GL_UNSIGNED_SHORT,
                reinterpret_cast<const void*>(static_cast<uintptr_t>(batch.firstIndex) * sizeof(uint16_t)));
        }
        glBindTexture(GL_TEXTURE_2D, 0);
        glDisableClientState(GL_VERTEX_ARRAY);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        glDisableClientState(GL_COLOR_ARRAY);
    }
    // Both buffers are unbound even when drawing was skipped.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

StreamDrawRecording::StreamDrawRecording(std::vector<StreamDrawTextItem>* texts,
                                         std::vector<StreamDrawSpriteItem>* sprites) {
    // This overwrites any recording already active, and the destructor clears both pointers; this
    // is why recordings do not nest.
    recordedTexts = texts;
    recordedSprites = sprites;
}

StreamDrawRecording::~StreamDrawRecording() {
    recordedTexts = nullptr;
    recordedSprites = nullptr;
}
