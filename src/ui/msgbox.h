#pragma once
// The four modal message boxes. Each leaves the screen as it found it.
#include <string>
#include <vector>

namespace corvane {

// The message is lines 1..k, k being the first empty line (callers end the message
// with an empty line: {"first", "second", ""}).
void OkBox(const std::vector<std::string>& lines, int mouseFlag);
// result: 0 Ok, -1 Cancel.
void OkCancelBox(const std::vector<std::string>& lines, int mouseFlag, int& result);
int YesNoBox(const std::string& prompt, int mouseFlag);        // -1 Yes, 0 No
int YesNoCancelBox(const std::string& prompt, int mouseFlag);  // -1 Yes, 0 No, 1 Cancel

}  // namespace corvane
