#pragma once
// The "|" that stands for a line break in script files, and the ways each place maps it.
// Every place that turns text into a script line or a script line into shown text goes
// through here, so the mappings cannot drift apart.
#include <string>

namespace line_breaks {

// Text to a one-line script value.
enum class ToBars {
  // WAIT messages and the editor's rewrite: each LF and each CR becomes "|", then each "||"
  // (left to right) becomes "|", as older scripts expect. A break of one character loses the
  // empty lines between breaks; the rewrite maps the description's stored CR LF breaks, so a
  // blank line (CR LF CR LF) comes out as "||".
  collapse,
  // Recording and export: each line break of any platform (CR LF, a lone LF from a Qt text
  // widget, a lone CR) becomes one "|", so blank lines survive and the value stays one line.
  each_break,
};

// A script value to text.
enum class FromBars {
  description,  // the description area: each "|" becomes CR LF
  message,      // the message box of a "wait" or "info" step: each "|" becomes a line feed
};

std::string to_bars(const std::string& text, ToBars mode);
std::string from_bars(const std::string& value, FromBars mode);

}  // namespace line_breaks
