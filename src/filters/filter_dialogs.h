#pragma once
// The list windows of the filter dialogs.
#include "filters/candidates.h"

namespace corvane {

// Add Filter's list: the user adds candidates to the filter list one by one.
void RunCandidateList(CandidateList& list, int mouseFlag);

}  // namespace corvane
