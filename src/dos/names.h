#pragma once
// DOS names: the 8.3 form, aliases for host names DOS cannot show, and FCB-style
// pattern matching.
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

std::string UpperAscii(std::string_view text);
// A character DOS accepts in a file name (either case).
bool IsDosNameChar(unsigned char c);
// NAME or NAME.EXT: 1-8 characters, at most one dot, then 1-3 characters.
bool IsValidDosName(std::string_view name);

// The DOS names of a folder's host names, in the same order as hostNames. Valid 8.3
// names are shown upper-cased; a name that is not valid, or that clashes once
// upper-cased with a name sorted before it, gets NAME~N.EXT, numbered in the sorted
// order of the host names so that the same folder always shows the same aliases.
std::vector<std::string> DosNames(const std::vector<std::string>& hostNames);

// The 11-character blank-padded name and extension fields of a name or pattern; "*"
// fills the rest of its field with "?". "." and ".." keep their dots in the name field.
std::string FcbFields(std::string_view name);
void FcbFieldsInto(std::string_view name, char* fields);  // fills 11 characters
bool HasWildcards(std::string_view name);
// The NAME.EXT that FCB fields without wildcards stand for.
std::string FcbName(const std::string& fields);
// pattern: FcbFields of the pattern; name: a DOS name.
bool FcbMatch(const std::string& patternFields, std::string_view name);

}  // namespace corvane
