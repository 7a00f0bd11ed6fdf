#include "script/session/session_seams.h"

namespace nesu {

SessionSeams GameSeams;

}  // namespace nesu
