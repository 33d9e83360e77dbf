#include "engine/storage/Persist.h"

namespace engine {

void PersistFiles() {}

}  // namespace engine
