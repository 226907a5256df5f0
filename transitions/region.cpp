#include "transitions/trans.h"
#include "transitions/regions.h"

namespace slidesaver {

void RegionEffect(gdi::Canvas&, const gdi::Canvas&, int, int, int, int) { throw TransitionFailure("not implemented yet"); }
gdi::Region Triangle(int, int, int, int, int, int) { throw TransitionFailure("not implemented yet"); }
void AddRegion(gdi::Region&, const gdi::Region&) { throw TransitionFailure("not implemented yet"); }
void CopyThroughRegion(gdi::Canvas&, const gdi::Canvas&, int, int, const gdi::Region&) { throw TransitionFailure("not implemented yet"); }

}  // namespace slidesaver
