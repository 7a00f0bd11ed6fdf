#include "script/play/session_seams.h"

namespace nesu {

SessionSeams GameSeams;

}  // namespace nesu
