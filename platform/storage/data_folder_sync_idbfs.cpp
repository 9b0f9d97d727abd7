// The browser's data folder: emscripten's IDBFS keeps the files in memory and copies them to
// IndexedDB on request. One copy runs at a time; commits during it ask for one more afterwards,
// so the last commit always reaches IndexedDB. A failed copy is said on the console and retried
// with the next commit.
#include <emscripten.h>

#include "platform/storage/data_folder_sync.h"

namespace {

bool s_copying = false, s_again = false;

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE void DataFolderCopied(int failed) {
    s_copying = false;
    if (failed) EM_ASM(console.error("data folder: the copy to IndexedDB failed"));
    if (s_again) {
        s_again = false;
        PersistDataFolder();
    } else {
        EM_ASM(Module.dataFolderCopying = false);
    }
}

void PersistDataFolder() {
    if (s_copying) {
        s_again = true;
        return;
    }
    s_copying = true;
    // For the page's test: Module.dataFolderCopies counts the copies done, and
    // Module.dataFolderCopying holds while the last commit has not reached IndexedDB.
    EM_ASM({
        Module.dataFolderCopying = true;
        FS.syncfs(
            false, function(error) {
                Module.dataFolderCopies = (Module.dataFolderCopies || 0) + 1;
                Module._DataFolderCopied(error ? 1 : 0);
            });
    });
}
