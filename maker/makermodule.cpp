// The one symbol the maker module offers: its entry, found by the program that opens it.
#include "maker/makerentry.h"

#include <QtGlobal>

extern "C" Q_DECL_EXPORT const wf::MakerEntry *wordfern_maker_entry()
{
    return &wf::linkedMakerEntry();
}
