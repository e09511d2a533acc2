// Registers the bad-input tests' Witness component and its one operation.
#include "Reliability.h"

namespace reliability {

TS_REGISTER(Witness, ts::Component) { ops("Bump", &Witness::Bump); }

}  // namespace reliability
