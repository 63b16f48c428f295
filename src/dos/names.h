#pragma once
// DOS names: the 8.3 form, aliases for host names DOS cannot show, and FCB-style
// pattern matching.
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

std::string UpperAscii(std::string_view text);
void UpperInPlace(std::string& text);
// A character DOS accepts in a file name (either case).
bool IsDosNameChar(unsigned char c);
// NAME or NAME.EXT: 1-8 characters, at most one dot, then 1-3 characters.
bool IsValidDosName(std::string_view name);

// The DOS names of a folder's host names, in the same order as hostNames. A valid 8.3
// name is shown upper-cased, unless another name of the folder has the same upper-case
// form: then a name in upper case keeps it and the others get their aliases. A name
// that is not valid 8.3 always gets its alias. When two names would get the same
// alias, or an alias is a real name, the later name in byte order takes the next value
// of its alias's sequence.
std::vector<std::string> DosNames(const std::vector<std::string>& hostNames);

// The alias of a host name, made from that name alone so that no other file coming or
// going moves it: two characters of the name that DOS allows (upper case, "_" where
// there are none), "~", five characters (0-9, A-Z) from a hash of the whole name, and
// up to three allowed characters of its extension: "report-final.txt" -> "RE~xxxxx.TXT".
std::string AliasOf(std::string_view hostName);
// Whether a DOS name has the form of an alias (XX~HHHHH or XX~HHHHH.EXT).
bool IsAliasShaped(std::string_view name);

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
