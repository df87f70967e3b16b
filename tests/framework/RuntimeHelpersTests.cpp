/*
 * Covers the runtime helpers: the process-wide AutoFreePool stack that frees owned objects and
 * runs added callbacks when emptied, bounded memory readers and writers, string formatting that
 * always terminates, and whole-file read and write helpers run inside a fresh temporary folder.
 * Pool state lasts across tests, so each pool test drains the stack before and after itself.
 */
#include "framework/AutoFreePool.h"
#include "framework/FileUtilities.h"
#include "framework/MemoryStream.h"
#include "framework/StringUtilities.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Counts Tracked destructions, showing when a pool frees what it owns.
int destroyed = 0;
struct Tracked {
    ~Tracked() { destroyed++; }
};

std::vector<int> callbackOrder;
void secondCallback(void*) {
    callbackOrder.push_back(2);
}
// Adds a second callback while the pool is being emptied.
void firstCallback(void*) {
    callbackOrder.push_back(1);
    AutoFreePool_addCallback(secondCallback, nullptr);
}

void drainPools() {
    // Pops until the depth is zero, so a test starts and ends with no pools.
    while (AutoFreePool_depth() > 0) {
        AutoFreePool_pop();
    }
}

TEST(AutoFreePool, AddCreatesThePoolAndEmptyDestroysOnce) {
    drainPools();
    destroyed = 0;
    // Adding with no pool pushed creates one, so the depth becomes 1; AutoFreePool_add takes
    // ownership and hands back the raw pointer.
    Tracked* tracked = AutoFreePool_add(std::make_unique<Tracked>());
    EXPECT_NE(tracked, nullptr);
    EXPECT_EQ(AutoFreePool_depth(), 1);
    AutoFreePool_empty();
    EXPECT_EQ(destroyed, 1);
    // A second empty destroys nothing more, since the first already freed the object.
    AutoFreePool_empty();
    EXPECT_EQ(destroyed, 1);
    drainPools();
}

TEST(AutoFreePool, CallbacksAddedWhileEmptyingRunInTheSameEmpty) {
    drainPools();
    callbackOrder.clear();
    AutoFreePool_addCallback(firstCallback, nullptr);
    AutoFreePool_empty();
    // The callback added during emptying runs in that same pass, after the one that added it.
    // Callbacks run once, so the next empty calls nothing.
    EXPECT_EQ(callbackOrder, (std::vector<int>{1, 2}));
    AutoFreePool_empty();
    EXPECT_EQ(callbackOrder.size(), 2u);
    drainPools();
}

TEST(AutoFreePool, DepthLimitAndUnderflowWarn) {
    drainPools();
    testing::internal::CaptureStderr();
    // The seventeenth push is refused with a single warning, and the depth stays at the limit of
    // 16.
    for (int i = 0; i < 17; i++) {
        AutoFreePool_push();
    }
    std::string pushed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(AutoFreePool_depth(), 16);
    EXPECT_EQ(pushed,
              "Warning: AutoFreePool maximum stack depth (16) exceeded; couldn't push another pool as "
              "requested\n");
    drainPools();
    destroyed = 0;
    AutoFreePool_push();
    AutoFreePool_add(std::make_unique<Tracked>());
    // Popping frees the objects held by that pool; one more pop at depth zero only warns.
    AutoFreePool_pop();
    EXPECT_EQ(destroyed, 1);
    testing::internal::CaptureStderr();
    AutoFreePool_pop();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Warning: AutoFreePool stack underflow; you've popped more times than you've pushed\n");
}

TEST(MemoryStream, ReadsStopAtTheEnd) {
    const uint8_t bytes[] = {1, 2, 3, 4, 5};
    memreadContext context = memreadContextInit(bytes, sizeof bytes);
    uint8_t out[4] = {};
    // Reading 2 of the 5 bytes copies 1 and 2 and moves to position 2; 4 more would need 6 bytes,
    // so that read fails without moving. A null destination skips 3 bytes to the end, where a
    // zero-length read still succeeds and anything longer fails.
    EXPECT_TRUE(memread(context, 2, out));
    EXPECT_EQ(out[1], 2);
    EXPECT_FALSE(memread(context, 4, out));
    EXPECT_EQ(context.position, 2u);
    EXPECT_TRUE(memread(context, 3, nullptr));
    EXPECT_TRUE(memread(context, 0, out));
    EXPECT_FALSE(memread(context, 1, out));
}

TEST(MemoryStream, WritesGrowByDoublingOrRefuse) {
    memwriteContext grow = memwriteContextInit(nullptr, 0, 0, true);
    // Growing from nothing allocates exactly the 3 bytes needed. The next 4 bytes need 7, so the
    // size doubles from 3 to 6 to 12. A null source writes zeros, and the bytes returned cover the
    // 7 written, not the 12 allocated.
    ASSERT_TRUE(memwrite(grow, 3, "abc"));
    EXPECT_EQ(grow.allocatedSize, 3u);
    ASSERT_TRUE(memwrite(grow, 4, nullptr));
    EXPECT_EQ(grow.allocatedSize, 12u);
    EXPECT_EQ(memwriteContextBytes(grow), (std::vector<uint8_t>{'a', 'b', 'c', 0, 0, 0, 0}));

    std::vector<uint8_t> start(16, 0);
    memwriteContext sixteen = memwriteContextInit(start.data(), 0, 16, true);
    std::vector<uint8_t> forty(40, 7);
    // Writing 40 bytes into 16 doubles the size to 32 and then to 64.
    ASSERT_TRUE(memwrite(sixteen, 40, forty.data()));
    EXPECT_EQ(sixteen.allocatedSize, 64u);
    EXPECT_EQ(sixteen.length, 40u);

    // Writing back over earlier bytes does not shrink the length.
    sixteen.position = 0;
    ASSERT_TRUE(memwrite(sixteen, 1, "x"));
    EXPECT_EQ(sixteen.length, 40u);

    uint8_t fixed[4];
    memwriteContext closed = memwriteContextInit(fixed, 0, sizeof fixed, false);
    EXPECT_TRUE(memwrite(closed, 3, "abc"));
    // Without growth, 3 + 2 = 5 bytes exceed the 4 available, so the write fails whole and leaves
    // position and length at 3.
    EXPECT_FALSE(memwrite(closed, 2, "de"));
    EXPECT_EQ(closed.position, 3u);
    EXPECT_EQ(closed.length, 3u);
}

TEST(StringUtilities, BoundedFormattingAlwaysTerminates) {
    char buffer[4];
    // Returns the length the full text needs, 5, while writing only "123" and its terminator into
    // 4 bytes.
    EXPECT_EQ(snprintf_safe(buffer, sizeof buffer, "%d", 12345), 5);
    EXPECT_STREQ(buffer, "123");
    char copy[5];
    std::memset(copy, 'z', sizeof copy);
    // At most size - 1 characters are copied and a terminator added; a shorter source leaves zeros
    // in the rest, as the byte compare shows.
    strncpy_safe(copy, "abcdefgh", sizeof copy);
    EXPECT_STREQ(copy, "abcd");
    strncpy_safe(copy, "ab", sizeof copy);
    EXPECT_EQ(std::memcmp(copy, "ab\0\0\0", 5), 0);

    const uint8_t bytes[] = {0xAB, 0x01, 0xFF};
    char text[32];
    // Bytes become uppercase two-digit hex separated by spaces; no bytes gives an empty string.
    EXPECT_STREQ(printHexString(bytes, 2, text, sizeof text), "AB 01");
    EXPECT_STREQ(printHexString(bytes, 0, text, sizeof text), "");
    // Cut as soon as three more characters would reach the end of the buffer.
    char small[7];
    // In 7 bytes, "AB 01 " is 6 characters and 3 more would make 9, so it stops there. In 6 bytes,
    // "AB " plus 3 would make 6, which already reaches the end.
    EXPECT_STREQ(printHexString(bytes, 3, small, sizeof small), "AB 01 ");
    char tiny[6];
    EXPECT_STREQ(printHexString(bytes, 3, tiny, sizeof tiny), "AB ");
}

class TempFolder : public testing::Test {
  protected:
    std::string folder;
    // mkdtemp makes a new folder with a unique name for each test, and TearDown removes it with
    // everything inside.
    void SetUp() override {
        char pattern[] = "/tmp/fs-files-XXXXXX";
        folder = mkdtemp(pattern);
    }
    void TearDown() override { std::system(("rm -rf '" + folder + "'").c_str()); }
};

TEST_F(TempFolder, ReadFileSimpleMissingAndEmpty) {
    // A missing path and a folder both give no value, while an empty file gives an empty byte
    // vector.
    EXPECT_FALSE(readFileSimple((folder + "/missing").c_str()).has_value());
    std::ofstream(folder + "/empty").close();
    auto empty = readFileSimple((folder + "/empty").c_str());
    ASSERT_TRUE(empty.has_value());
    EXPECT_TRUE(empty->empty());
    EXPECT_FALSE(readFileSimple(folder.c_str()).has_value()) << "a folder is not a file";
}

TEST_F(TempFolder, WriteFileSimpleReplacesWholeOrNotAtAll) {
    std::string path = folder + "/save.lvl";
    ASSERT_TRUE(writeFileSimple(path.c_str(), "first version", 13));
    ASSERT_TRUE(writeFileSimple(path.c_str(), "second", 6));
    auto bytes = readFileSimple(path.c_str());
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(std::string(bytes->begin(), bytes->end()), "second");

    // A target whose folder cannot take the temporary file fails and leaves the old file alone.
    ASSERT_EQ(chmod(folder.c_str(), 0500), 0);
    if (access((folder + "/probe").c_str(), F_OK) != 0 && geteuid() != 0) {
        EXPECT_FALSE(writeFileSimple(path.c_str(), "third", 5));
    }
    // Restoring write permission lets the later writes and TearDown work.
    chmod(folder.c_str(), 0700);
    EXPECT_FALSE(writeFileSimple((folder + "/no/such/folder/file").c_str(), "x", 1));
    // A target that is a folder cannot be replaced by a file.
    ASSERT_EQ(mkdir((folder + "/dir").c_str(), 0700), 0);
    EXPECT_FALSE(writeFileSimple((folder + "/dir").c_str(), "x", 1));
    bytes = readFileSimple(path.c_str());
    EXPECT_EQ(std::string(bytes->begin(), bytes->end()), "second");
    // No temporary files are left behind.
    EXPECT_EQ(std::system(("test $(ls -A '" + folder + "' | wc -l) -eq 2").c_str()), 0);
}

TEST_F(TempFolder, TemporaryFilePathUsesTmpdir) {
    // TMPDIR points at the test folder so the path must start there; it is unset again right away
    // so later tests see the default.
    setenv("TMPDIR", folder.c_str(), 1);
    int fd = -1;
    auto path = temporaryFilePath("fs-test-XXXXXX", &fd);
    unsetenv("TMPDIR");
    ASSERT_TRUE(path.has_value());
    EXPECT_EQ(path->rfind(folder + "/fs-test-", 0), 0u);
    EXPECT_GE(fd, 0);
    close(fd);
    // A template in a folder that does not exist gives no path, and a null descriptor pointer is
    // accepted on this failing call.
    EXPECT_FALSE(temporaryFilePath("no-such-folder/XXXXXX", nullptr).has_value());
}

} // namespace
