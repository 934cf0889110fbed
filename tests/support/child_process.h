#pragma once
// Running a piece of a test in a forked child: for what changes the whole process (its limits) or might never
// return (a read that blocks), so that the test fails instead of hanging.
#include <chrono>
#include <functional>
#include <string>

namespace corvelle::test {

// Runs `body` in a forked child and returns the text it returns (a test's child returns what went wrong, nothing
// when all went well). A child that throws, or ends without returning, comes back as a text that says so; one
// still running after `guard` (far longer than any run that works takes) is killed and comes back as hung.
std::string in_child(const std::function<std::string()>& body,
                     std::chrono::seconds guard = std::chrono::seconds(120));

}  // namespace corvelle::test
