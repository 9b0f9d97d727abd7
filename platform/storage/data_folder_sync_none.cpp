// The desktop's data folder is on disk: a commit is already where it lasts.
#include "platform/storage/data_folder_sync.h"

void PersistDataFolder() {}
