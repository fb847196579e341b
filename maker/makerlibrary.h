#pragma once
#include <QString>

namespace wf {

struct MakerEntry;

// The course maker of this program: the one named by useMaker() (a program or test that links the
// maker in), else the maker module, wordfern-maker.so beside the program (a build) or in its
// installed library folder, opened on the first call and kept open. Null with *error (a sentence
// for the learner) when the module cannot be opened.
const MakerEntry *courseMaker(QString *error);
void useMaker(const MakerEntry *entry);

} // namespace wf
