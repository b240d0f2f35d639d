#pragma once

// For the launch benchmark: with TOLVENDI_REPORT_TEXT_PAINT set, the first
// time an editor that holds text has been painted the program writes
// "text painted <seconds>" to standard error, the seconds read from the
// monotonic clock. Without the variable nothing is installed.
namespace shell {

void reportFirstTextPaint();

}  // namespace shell
