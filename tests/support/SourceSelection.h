#pragma once

namespace Halvoren::Test {

// Test programs hold the cases of several test files. A test that runs a whole file set under one
// wrapper names its files with --halvoren-test-sources=<path>,<path> (relative to tests/): the
// option is taken out of argv here, before anyone else reads it.
void TakeSourceSelection(int& argc, char** argv);

// Narrows GoogleTest's filter to the cases defined in the selected files (and the filter given).
// False, after an error line, when a selection was given and no case matches it: a test that runs
// nothing would pass unseen.
bool ApplySourceSelection();

} // namespace Halvoren::Test
