#pragma once
// The help texts: written as lists of points and laid out by format_help into the fixed text
// format of the help windows (headings, numbered points, hand-wrapped lines).
#include <string>
#include <utility>
#include <vector>

struct HelpPoint {
  HelpPoint(std::string point, std::vector<std::string> lettered = {})
      : text(std::move(point)), options(std::move(lettered)) {}
  std::string text;
  std::vector<std::string> options;  // lettered a., b., ... under the point
};

struct HelpContent {
  std::string module;  // the served window's module name
  std::string title;
  std::vector<HelpPoint> uses;
  std::vector<HelpPoint> notes;  // empty: no "NOTE :" section
  std::vector<HelpPoint> steps;
};

// The widest line of a help text.
inline constexpr int kHelpLineWidth = 89;

// "USES :", then "NOTE :" when there are notes, then "HOW TO"; each heading and each point
// followed by an empty line; points numbered from 1, continuation lines indented under the
// point's text; lines separated by "\n" and no longer than kHelpLineWidth.
std::string format_help(const HelpContent& content);

// The contents of the nineteen help windows; nullptr for a module without one.
const HelpContent* help_content(const std::string& module_name);
const std::vector<HelpContent>& all_help_contents();
