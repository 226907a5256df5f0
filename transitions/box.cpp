#include "transitions/trans.h"

namespace slidesaver {

void BoxOutEffect(gdi::Canvas&, const gdi::Canvas&, int, int, int) { throw TransitionFailure("not implemented yet"); }
void BoxInEffect(gdi::Canvas&, const gdi::Canvas&, int, int, int) { throw TransitionFailure("not implemented yet"); }

}  // namespace slidesaver
