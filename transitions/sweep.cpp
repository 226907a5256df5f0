#include "transitions/trans.h"

namespace slidesaver {

void SweepEffect(gdi::Canvas&, const gdi::Canvas&, int, int, int, int) { throw TransitionFailure("not implemented yet"); }

}  // namespace slidesaver
