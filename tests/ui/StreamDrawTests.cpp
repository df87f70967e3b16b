#include "ui/StreamDraw.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// The runs of one texture that a counting pass collects: what the draw then issues, one call each.
// A step either switches the texture (quad false) or adds one quad with the current texture.
struct Step {
    bool quad;
    GLuint texture;
};
constexpr Step useTexture(GLuint texture) {
    return {false, texture};
}
constexpr Step quad() {
    return {true, 0};
}

std::vector<StreamDrawBatch> batchesOf(const std::vector<Step>& steps) {
    StreamDrawPass pass; // counting: nothing is written and no GL is needed
    for (const Step& step : steps) {
        if (step.quad) {
            StreamDraw_addQuad(pass, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f);
        } else {
            StreamDraw_setTexture(pass, step.texture);
        }
    }
    return {pass.batches, pass.batches + pass.batchCount};
}

std::string describe(const std::vector<StreamDrawBatch>& batches) {
    std::ostringstream text;
    for (const StreamDrawBatch& batch : batches) {
        text << "{" << batch.textureID << " " << batch.firstIndex << "+" << batch.indexCount << "}";
    }
    return text.str();
}

TEST(StreamDraw, QuadsOfOneTextureShareABatch) {
    struct Case {
        const char* name;
        std::vector<Step> steps;
        const char* batches; // {texture first+count}...
    };
    const Case cases[] = {
        {"one texture", {useTexture(7), quad(), quad()}, "{7 0+12}"},
        {"the same texture set again", {useTexture(7), quad(), useTexture(7), quad()}, "{7 0+12}"},
        {"a switch and back",
         {useTexture(7), quad(), useTexture(8), quad(), useTexture(7), quad()},
         "{7 0+6}{8 6+6}{7 12+6}"},
        {"a texture that draws nothing gives way", {useTexture(7), useTexture(8), quad()}, "{8 0+6}"},
        {"no texture set: untextured", {quad()}, "{0 0+6}"},
        {"nothing added", {}, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(describe(batchesOf(c.steps)), c.batches) << c.name;
    }
}

// More texture runs than batches: the last batch takes every quad after it, so the draw never reads
// past the batch table (the late runs are drawn with the wrong texture instead).
TEST(StreamDraw, RunsBeyondTheLastBatchGoIntoIt) {
    std::vector<Step> steps;
    const unsigned int runs = STREAM_DRAW_MAX_BATCHES + 8;
    for (unsigned int run = 0; run < runs; run++) {
        steps.push_back(useTexture(100 + run));
        steps.push_back(quad());
    }
    std::vector<StreamDrawBatch> batches = batchesOf(steps);
    ASSERT_EQ(batches.size(), STREAM_DRAW_MAX_BATCHES);
    for (unsigned int i = 0; i + 1 < STREAM_DRAW_MAX_BATCHES; i++) {
        EXPECT_EQ(batches[i].textureID, 100 + i);
        EXPECT_EQ(batches[i].firstIndex, 6 * i);
        EXPECT_EQ(batches[i].indexCount, 6u);
    }
    const StreamDrawBatch& last = batches.back();
    EXPECT_EQ(last.textureID, 100 + STREAM_DRAW_MAX_BATCHES - 1);
    EXPECT_EQ(last.firstIndex, 6 * (STREAM_DRAW_MAX_BATCHES - 1));
    EXPECT_EQ(last.indexCount, 6 * (runs - STREAM_DRAW_MAX_BATCHES + 1)) << "every later quad";
    unsigned int total = 0;
    for (const StreamDrawBatch& batch : batches) {
        total += batch.indexCount;
    }
    EXPECT_EQ(total, 6 * runs) << "no quad is lost";
}

} // namespace
