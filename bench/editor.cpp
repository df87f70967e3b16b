// The level editor's work per mouse event: a cross-tool drag redoes the whole preview and its
// rectangle, a pencil drag paints the line since the last event, and every frame counts and fills the
// level's sprites.
#include "editor/LevelEditorStroke.h"
#include "editor/LevelEditorView.h"
#include "graphics/GLTextureAtlas.h"
#include "ui/StreamDraw.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

uint32_t cell(int32_t column, int32_t row) {
    return static_cast<uint32_t>(column + LEVEL_WIDTH * row);
}

// A crowded level: every other cell holds a block, and all 40 powerups are placed.
std::unique_ptr<LevelModel> crowdedLevel() {
    auto level = LevelModel_create();
    for (int32_t slot = 0; slot < BLOCK_COUNT; slot += 2) {
        initBlockToPlace(level->blocks[slot], 1 + slot % 20);
        level->blocks[slot].tileX = slot % LEVEL_WIDTH;
        level->blocks[slot].tileY = slot / LEVEL_WIDTH;
    }
    for (int32_t i = 0; i < MAX_POWERUPS; i++) {
        level->powerups[i] = Powerup{1 + i % 3, i % LEVEL_WIDTH, 1 + i / LEVEL_WIDTH};
    }
    level->powerupCount = MAX_POWERUPS;
    level->waterLevel = 200.0f;
    return level;
}

void BM_CrossDragFullLevel(benchmark::State& state) {
    auto level = crowdedLevel();
    auto stroke = std::make_unique<LevelEditorStroke>();
    initBlockToPlace(stroke->blockTemplate, BLOCK_TYPE_SAND);
    LevelEditorStroke_begin(*stroke, *level, LEVEL_EDITOR_TOOL_CROSS, BLOCK_TYPE_SAND, cell(0, 0));
    int32_t step = 0;
    for (auto _ : state) {
        // Alternately the whole level and a small corner: the rectangle grows and shrinks.
        applyDrag(*stroke, *level, LEVEL_EDITOR_TOOL_CROSS, BLOCK_TYPE_SAND,
                  (step++ & 1) != 0 ? cell(31, 29) : cell(3, 3));
        benchmark::DoNotOptimize(stroke->previewBlocks[cell(2, 2)]);
    }
}
BENCHMARK(BM_CrossDragFullLevel);

void BM_PencilDragAcrossTheLevel(benchmark::State& state) {
    auto level = crowdedLevel();
    auto stroke = std::make_unique<LevelEditorStroke>();
    initBlockToPlace(stroke->blockTemplate, BLOCK_TYPE_STONE);
    LevelEditorStroke_begin(*stroke, *level, LEVEL_EDITOR_TOOL_PENCIL, BLOCK_TYPE_STONE, cell(0, 0));
    int32_t step = 0;
    for (auto _ : state) {
        applyDrag(*stroke, *level, LEVEL_EDITOR_TOOL_PENCIL, BLOCK_TYPE_STONE,
                  (step++ & 1) != 0 ? cell(31, 29) : cell(0, 0));
        benchmark::DoNotOptimize(stroke->previewBlocks[cell(16, 15)]);
    }
}
BENCHMARK(BM_PencilDragAcrossTheLevel);

void BM_KeyStrokeAcrossFortyPowerups(benchmark::State& state) {
    auto level = crowdedLevel();
    auto stroke = std::make_unique<LevelEditorStroke>();
    LevelEditorStroke_begin(*stroke, *level, LEVEL_EDITOR_TOOL_CROSS, LEVEL_EDITOR_PALETTE_KEY, cell(0, 0));
    for (auto _ : state) {
        applyDrag(*stroke, *level, LEVEL_EDITOR_TOOL_CROSS, LEVEL_EDITOR_PALETTE_KEY, cell(31, 29));
        benchmark::DoNotOptimize(stroke->previewPowerupCount);
    }
}
BENCHMARK(BM_KeyStrokeAcrossFortyPowerups);

// The counting pass of one frame's level sprites (the filling pass does the same walk into the buffer).
void BM_LevelSpritesCountingPass(benchmark::State& state) {
    auto level = crowdedLevel();
    auto atlas = GLTextureAtlas_create();
    for (auto _ : state) {
        StreamDrawPass pass;
        LevelEditorView_addSprites(*atlas, pass, *level, nullptr);
        benchmark::DoNotOptimize(pass.indexCount);
    }
}
BENCHMARK(BM_LevelSpritesCountingPass);

} // namespace
