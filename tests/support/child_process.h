// Runs one test of this same test program in a second process, for checks
// that need another process (a file held open by this one, say).
#pragma once
#include <string>

// Starts this test program again with --gtest_filter=test and the environment
// variable name=value added, and waits at most timeoutMs for it to end. Returns
// its exit code (0 when the test passed), or -1 when it could not be started
// or had to be ended because it ran out of time.
int RunTestInChild(const std::string& test, const std::string& name, const std::string& value,
                   unsigned timeoutMs);
