#pragma once

#include <string>

namespace Halvoren::Test {

// The temporary home folder this test process runs in (HOME points at it); removed at exit.
const std::string& TestHome();

// Creates the temporary home and points HOME (and the XDG folders) at it. Called by the test
// main before anything reads the data directory.
void SetUpTestHome();

} // namespace Halvoren::Test
