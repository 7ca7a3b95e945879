// Parsing the command line: what each command takes, and usage errors with exit status 2.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/CommandLine.h"
#include "tools/ToolError.h"

namespace {

ParseOutcome parse(std::vector<std::string> args) {
    args.insert(args.begin(), "sdts-import");
    std::vector<const char*> argv;
    for (const std::string& a : args)
        argv.push_back(a.c_str());
    return ParseCommandLine(static_cast<int>(argv.size()), argv.data());
}

}  // namespace

TEST(CommandLine, ReadsEachCommandsArguments) {
    ParseOutcome p = parse({"info", "x/8821CEL0.DDF", "--json"});
    ASSERT_TRUE(p.run) << p.standardError;
    EXPECT_EQ(p.commandLine.command, Command::Info);
    EXPECT_EQ(p.commandLine.file, "x/8821CEL0.DDF");
    EXPECT_TRUE(p.commandLine.json);

    p = parse({"import", "a.tgz", "out.tif", "--t-srs=EPSG:4326", "--overwrite", "-q"});
    ASSERT_TRUE(p.run) << p.standardError;
    EXPECT_EQ(p.commandLine.command, Command::Import);
    EXPECT_EQ(p.commandLine.file, "a.tgz");
    EXPECT_EQ(p.commandLine.output, "out.tif");
    EXPECT_EQ(p.commandLine.targetSrs, "EPSG:4326");
    EXPECT_TRUE(p.commandLine.overwrite);
    EXPECT_TRUE(p.commandLine.quiet);

    p = parse({"batch", "a", "b.tgz", "--out", "dir", "-j", "3", "--t-srs", "EPSG:26913"});
    ASSERT_TRUE(p.run) << p.standardError;
    EXPECT_EQ(p.commandLine.command, Command::Batch);
    EXPECT_EQ(p.commandLine.inputs, (std::vector<std::string>{"a", "b.tgz"}));
    EXPECT_EQ(p.commandLine.output, "dir");
    EXPECT_EQ(p.commandLine.jobs, 3u);
    EXPECT_EQ(p.commandLine.targetSrs, "EPSG:26913");

    p = parse({"demo", "d"});
    ASSERT_TRUE(p.run) << p.standardError;
    EXPECT_EQ(p.commandLine.command, Command::Demo);
    EXPECT_EQ(p.commandLine.width, kDemoWidth);
    EXPECT_EQ(p.commandLine.height, kDemoHeight);
    EXPECT_EQ(p.commandLine.prefix, kDemoPrefix);
    p = parse({"demo", "d", "--size", "1201x900", "--prefix", "BIG_1"});
    ASSERT_TRUE(p.run) << p.standardError;
    EXPECT_EQ(p.commandLine.width, 1201);
    EXPECT_EQ(p.commandLine.height, 900);
    EXPECT_EQ(p.commandLine.prefix, "BIG_1");
}

TEST(CommandLine, HelpAndVersionGoToStandardOutput) {
    for (const auto& args : std::vector<std::vector<std::string>>{{"--help"},
                                                                  {"info", "--help"},
                                                                  {"import", "-h"},
                                                                  {"batch", "--help"},
                                                                  {"demo", "--help"}}) {
        const ParseOutcome p = parse(args);
        EXPECT_FALSE(p.run);
        EXPECT_EQ(p.exitStatus, 0);
        EXPECT_NE(p.standardOutput.find("Usage"), std::string::npos) << args.front();
        EXPECT_EQ(p.standardError, "");
    }
    const ParseOutcome v = parse({"--version"});
    EXPECT_EQ(v.exitStatus, 0);
    EXPECT_EQ(v.standardOutput, std::string("sdts-import ") + SDTS_IMPORT_VERSION + "\n");
}

TEST(CommandLine, UsageErrorsExitTwoWithTheUsageLineThenTheError) {
    struct Case {
        std::vector<std::string> args;
        const char* usage;  // start of the usage line
        const char* error;  // part of the error line
    } cases[] = {
        {{}, "usage: sdts-import {info", "a command is required"},
        {{"convert", "x"}, "usage: sdts-import {info", "unknown command \"convert\""},
        {{"--frobnicate"}, "usage: sdts-import {info", "frobnicate"},
        {{"info"}, "usage: sdts-import info FILE", "FILE"},
        {{"info", "a", "--colour"}, "usage: sdts-import info FILE", "--colour"},
        {{"import", "a"}, "usage: sdts-import import FILE OUT.tif", "OUT.tif"},
        {{"import", "a", "b", "--t-srs"}, "usage: sdts-import import", "--t-srs"},
        {{"batch", "a"}, "usage: sdts-import batch INPUT...", "--out"},
        {{"batch", "a", "--out", "d", "-j", "0"}, "usage: sdts-import batch", "jobs"},
        {{"batch", "a", "--out", "d", "-j", "many"}, "usage: sdts-import batch", "jobs"},
        {{"demo", "d", "--size", "12x"}, "usage: sdts-import demo DIR", "--size"},
        {{"demo", "d", "--size", "0x10"}, "usage: sdts-import demo DIR", "--size"},
        {{"demo", "d", "--prefix", "../up"}, "usage: sdts-import demo DIR", "--prefix"},
    };
    for (const Case& c : cases) {
        const ParseOutcome p = parse(c.args);
        const std::string label = c.args.empty() ? "(none)" : c.args.front();
        EXPECT_FALSE(p.run) << label;
        EXPECT_EQ(p.exitStatus, ExitStatus::kUsage) << label;
        EXPECT_EQ(p.standardOutput, "") << label;
        const std::string& err = p.standardError;
        EXPECT_EQ(err.rfind(c.usage, 0), 0u) << err;
        const size_t lastLine = err.rfind("\nsdts-import: error: ");
        ASSERT_NE(lastLine, std::string::npos) << err;
        EXPECT_EQ(err.find('\n', lastLine + 1), err.size() - 1) << err;
        EXPECT_NE(err.find(c.error, lastLine), std::string::npos) << err;
    }
}

TEST(CommandLine, GridSizes) {
    struct Case {
        const char* text;
        bool ok;
        int width;
        int height;
    } cases[] = {{"1201x1201", true, 1201, 1201},
                 {"4000X3", true, 4000, 3},
                 {"20000x1", true, 20000, 1},
                 {"20001x1", false, 0, 0},
                 {"x5", false, 0, 0},
                 {"5x", false, 0, 0},
                 {"-5x5", false, 0, 0},
                 {"5x5x5", false, 0, 0},
                 {"99999999999x1", false, 0, 0},
                 {"", false, 0, 0}};
    for (const Case& c : cases) {
        int w = 0;
        int h = 0;
        EXPECT_EQ(ParseGridSize(c.text, w, h), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(w, c.width) << c.text;
            EXPECT_EQ(h, c.height) << c.text;
        }
    }
}
