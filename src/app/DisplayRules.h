#pragma once

// How the program's windows show the catalogue's texts, made a rule of the
// controls themselves so that no new label or field can get it wrong:
// - every label shows its text literally: a name or address holding "<b>" or
//   "<script>" is data, never markup;
// - a one-line field that the program fills shows the beginning of its text,
//   not the end where the cursor of a freshly set text would put it;
// - a tool tip shows its text literally too.
// Installed once on the running application; applies to every control polished afterwards.
namespace DisplayRules {

void install();

} // namespace DisplayRules
