// floodspire-tool json, run as a process.

#include "ToolTestSupport.h"

#include "framework/FileUtilities.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using ToolJson = ToolTest;

// Writes the text into the test's folder and returns its full path; a failed write is only a
// non-fatal EXPECT failure, so the test goes on and the tool then reports on whatever is or isn't
// there.
std::string writeFile(const std::string& folder, const char* name, const std::string& text) {
    const std::string path = folder + "/" + name;
    EXPECT_TRUE(writeFileSimple(path.c_str(), text.data(), text.size()));
    return path;
}

} // namespace

TEST_F(ToolJson, CheckReportsEveryFailingFileWithItsPosition) {
    const std::string good = writeFile(folder, "good.json", "{\"a\": [1, 2]}");
    const std::string bad = writeFile(folder, "bad.json", "{\"a\": [1, 2],\n  \"b\" 3}");
    ToolRun result = run("json check " + good);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output, "");

    // Files are given bad, good, missing: only failing files get a line, in argument order, and
    // one failure is enough for status 1; a missing file is reported at position 1:1.
    result = run("json check " + bad + " " + good + " " + folder + "/missing.json");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.output, bad + ":2:7: Object key not followed by colon (3)\n" + folder +
                                 "/missing.json:1:1: File not found (6)\n");
}

TEST_F(ToolJson, FormatPrintsTheChosenLayoutWithoutFinalNewline) {
    const std::string path = writeFile(folder, "doc.json", "{ \"a\" : [ true , null ] , \"c\" : { } }");
    EXPECT_EQ(run("json format --compact " + path).output, "{\"a\":[true,null],\"c\":{}}");
    EXPECT_EQ(run("json format --spaced " + path).output, "{\"a\": [true, null], \"c\": {}}");
    EXPECT_EQ(run("json format --indented " + path).output,
              "{\n\t\"a\": [\n\t\ttrue,\n\t\tnull\n\t],\n\t\"c\": {\n\t}\n}");
    // An unknown layout option gives status 2, kept apart from status 1 for a document that fails
    // to parse.
    ToolRun result = run("json format --pretty " + path);
    EXPECT_EQ(result.status, 2);
    // The trailing comma in "[1,]" makes the format command fail with status 1 and the parser's
    // message.
    result = run("json format --compact " + writeFile(folder, "bad.json", "[1,]"));
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.output.find("Unexpected end of file when seeking value"), std::string::npos);
}
