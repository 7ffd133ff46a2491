// A git configuration file's text read into its settings, in file order, as git reads it:
// "[section]" and "[section \"subsection\"]" headers (the old "[section.subsection]" too),
// "key = value" lines and a bare "key" (true), values with quoted parts, the escapes \n \t \b
// \" \\ and a '\' that joins the next line, comments from '#' or ';' outside quotes, blanks
// around a value dropped. Section and key names are case-blind and come lowercased; a
// subsection is kept as written. Only what the walk needs of a configuration (where the user's
// excludes file is, and what the file includes) is looked up in it; nothing is evaluated here.
//
//   std::vector<qvx_CCliGitSetting> settings;
//   if (!qvx_CliParseGitConfig(text, settings, line)) ... a syntax error on that line ...
#pragma once

#include <string>
#include <vector>

struct qvx_CCliGitSetting {
  std::string section;     // lowercased
  std::string subsection;  // as written; empty when there is none
  std::string key;         // lowercased
  std::string value;
  bool bare = false;  // "key" alone, without '='
};

// False at the first line that is no setting, with errorLine its number (1-based); settings
// then holds those before it.
bool qvx_CliParseGitConfig(const std::string &text, std::vector<qvx_CCliGitSetting> &settings, int &errorLine);
