#pragma once

#include <string>

namespace Halvoren::Test {

// The temporary home folder this test process runs in (HOME points at it); removed at exit.
const std::string& TestHome();
// Removes it now (unless HALVOREN_KEEP_TEST_HOME is set), for a process that ends without its exit
// handlers.
void RemoveTestHome();

// Creates the temporary home and points HOME (and the XDG folders) at it. Called by the test
// main before anything reads the data directory.
void SetUpTestHome();

} // namespace Halvoren::Test
