// Reading and writing a full 100-level set, and the per-tile block-reference lookup that collision
// tests make many times each tick.

#include <benchmark/benchmark.h>

#include "framework/AutoFreePool.h"
#include "model/LevelFileIO.h"

namespace {

// Each of the MAX_LEVELS_PER_SET levels gets a type in every third slot from 0 to 927, 1 + (slot +
// i) % 20, so levels differ: level 2, slot 3 gets type 6.
std::unique_ptr<LevelSetModel> fullSet() {
    std::unique_ptr<LevelSetModel> set = LevelSetModel_create("bench");
    for (int32_t i = 0; i < MAX_LEVELS_PER_SET; i++) {
        std::unique_ptr<LevelModel> level = LevelModel_create();
        for (int32_t slot = 0; slot < 928; slot += 3) {
            level->blocks[slot].type = 1 + (slot + i) % 20;
        }
        LevelSetModel_addLevelAtIndex(*set, std::move(level), set->levelCount);
    }
    return set;
}

void BM_ReadFullSet(benchmark::State& state) {
    // The bytes are written once, before timing, so only reading is measured; SetBytesProcessed
    // below turns iterations times size into throughput.
    std::vector<uint8_t> bytes = LevelFileIO_writeLevelSetToData(*fullSet());
    for (auto _ : state) {
        benchmark::DoNotOptimize(LevelFileIO_createLevelSetFromData(bytes.data(), bytes.size(), "bench"));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_ReadFullSet);

void BM_WriteFullSet(benchmark::State& state) {
    std::unique_ptr<LevelSetModel> set = fullSet();
    for (auto _ : state) {
        benchmark::DoNotOptimize(LevelFileIO_writeLevelSetToData(*set));
    }
}
BENCHMARK(BM_WriteFullSet);

// A level with a free-moving block in every third slot; one lookup per tile of the grid.
void BM_BlockRefsWholeGrid(benchmark::State& state) {
    std::unique_ptr<LevelSetModel> set = fullSet();
    std::unique_ptr<LevelModel> level = LevelSetModel_copyLevelAtIndex(*set, 0);
    for (Block& block : level->blocks) {
        // Rows from 29 down keep their type; the others become floating blocks at 16 * tile + 8
        // across and 16 * tile + 12 down, so tile (3, 2) sits at (56, 44).
        if (block.type != BLOCK_TYPE_NONE && block.tileY < 29) {
            block.type = BLOCK_TYPE_FLOATING;
            block.x = 16.0f * block.tileX + 8.0f;
            block.y = 16.0f * block.tileY + 12.0f;
        }
    }
    for (auto _ : state) {
        for (int32_t row = 0; row < LEVEL_HEIGHT; row++) {
            for (int32_t column = 0; column < LEVEL_WIDTH; column++) {
                benchmark::DoNotOptimize(LevelModel_getBlockRefsOccupyingTilePosition(*level, column, row));
            }
        }
        // Emptied once per whole grid, inside the timed loop, so its cost counts in each
        // iteration.
        AutoFreePool_empty();
    }
}
BENCHMARK(BM_BlockRefsWholeGrid);

} // namespace
