#pragma once

namespace Halvoren::Test {

// CTest kills a test that hangs at its time-out, with nothing to say where it hung, and hangs that come
// only on a loaded machine seldom come again by hand. With HALVOREN_TEST_TIMEOUT set (the test's
// time-out in seconds, as CTest holds it), the stacks of every thread are written to the test's output
// by gdb a little before then. Without gdb on the machine a line says so.
void ReportStacksBeforeTimeOut();

} // namespace Halvoren::Test
