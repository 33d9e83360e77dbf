#include <emscripten/emscripten.h>

#include "engine/storage/Persist.h"

namespace engine {

void PersistFiles() {
    // web/glue.js: FS.syncfs to IndexedDB, one at a time, a last one after the run ends.
    EM_ASM({
        if (Module["persistFiles"]) Module["persistFiles"]();
    });
}

}  // namespace engine
